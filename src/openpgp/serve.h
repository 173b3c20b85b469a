#pragma once
// The helper program's whole work on one request: read from in, answered on
// out, as openpgp_exchange.h describes. Its main gives it the standard input
// and output; the fuzzer gives it bytes in memory.

#include "openpgp_exchange.h"

namespace OpenPgp {

// 0 when the request was answered; anything else is the exit status of a
// helper that got no whole request or could not write its answer.
int serve(Exchange::ByteSource& in, Exchange::ByteSink& out);

}  // namespace OpenPgp
