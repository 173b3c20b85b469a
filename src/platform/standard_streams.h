#pragma once
// The three standard streams, made sure of before the program opens anything.

namespace platform {

// Opens whichever of standard input, output and error is closed on the null
// device, so that each of the three numbers belongs to its stream. A program
// started with one closed (`qv-verify ... >&- 2>&-`) would otherwise hand
// that number to the first file it opens: a data file as standard error is
// then written to by every diagnostic and replaced by whatever quiets
// standard error. Call it first in main, before anything opens a file.
void openStandardStreams();

}  // namespace platform
