#pragma once
// For tests and fuzzers only, never for the program: a hook that lets a test
// change the data file at the moments where a concurrent change matters to
// the verification engine.

#include <string>

namespace Verifier {
namespace TestSeam {
enum class Point {
    BeforeRead,  // every check on the open file has passed; its content is about to be read
    AfterMap,    // the file is mapped for a one-shot check; the check has not started
};
using Hook = void (*)(Point point, const std::string& path);
void setHook(Hook hook);  // nullptr removes it
}  // namespace TestSeam

}  // namespace Verifier
