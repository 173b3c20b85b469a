#pragma once
// For tests and fuzzers only, never for the program: a hook that lets a test
// change the data file at the moments where a concurrent change matters to
// the verification engine, and lower limits for the reading loop, so that a
// small file reaches the loop's own check of the bytes it has read.

#include <cstdint>
#include <string>
#include <vector>

namespace Verifier {
namespace TestSeam {
enum class Point {
    BeforeRead,  // every check on the open file has passed; its content is about to be read
    AfterMap,    // the file is mapped for a one-shot check; the check has not started
};
using Hook = void (*)(Point point, const std::string& path);
void setHook(Hook hook);  // nullptr removes it
// The most bytes the reading loop accepts for a digest and for a signed file.
// The sizes measured before reading are still held to the program's own
// limits: a file between the two is one that grew after it was measured.
void setReadLimits(uint64_t digestLimit, uint64_t signedDataLimit);
void restoreReadLimits();  // back to the program's own
// The OpenPGP helper started instead of quorvanta-openpgp, with its
// arguments: a stand-in that never answers, dies or answers garbage. An empty
// program puts the real helper back.
void setOpenPgpHelper(const std::string& program, const std::vector<std::string>& arguments = {});
}  // namespace TestSeam

}  // namespace Verifier
