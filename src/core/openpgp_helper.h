#pragma once
// The engine's side of an OpenPGP check: the helper program quorvanta-openpgp,
// found beside the running executable, started for one request and killed
// when its owner ends. Every wait on it (a helper busy with keys that takes
// no more bytes, the answer after the data) is cut into turns of about a
// fifteenth of a second, and a turn that answers false stops it.

#include "openpgp_exchange.h"

#include <functional>

namespace platform {
class ChildProcess;
}

namespace OpenPgp {

class Helper {
public:
    // Between waits: false stops the check, and the helper is killed.
    using Turn = std::function<bool()>;
    enum class Step {
        WantsData,  // the library asks for the data: send it, then finish()
        Answered,   // the answer is in, and the helper takes no more data
        Stopped,    // a turn said stop
        Failed,     // the helper could not be started, ended without an answer, or answered garbage
    };

    Helper();
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Starts the helper, sends the request's head and waits for its first word.
    Step begin(const Exchange::Request& request, const Turn& turn);
    // One frame of the data.
    Step send(const unsigned char* bytes, size_t length, const Turn& turn);
    // The data's end, then the answer.
    Step finish(const Turn& turn);

    // Once a step gave Answered.
    const Exchange::Answer& answer() const { return answer_; }

private:
    Step writeAll(const unsigned char* bytes, size_t length, const Turn& turn);
    Step readExactly(unsigned char* buffer, size_t length, const Turn& turn);
    // After the helper's first word or the data: what it says next.
    Step listen(const Turn& turn);
    Step fail();

    platform::ChildProcess* child_;  // owned
    Exchange::Answer answer_;
};

// The data of a check, handed to send piece by piece on the caller's thread
// (each piece at most Exchange::kLongestFrame bytes); a send that answers
// false takes no more. True when every piece was handed over.
using Send = std::function<bool(const unsigned char* bytes, size_t length)>;
using Feed = std::function<bool(const Send& send)>;

// A whole check: the request, the data as feed hands it over, the answer.
// checking is the turn while the helper works on keys and signatures, turn
// the one between pieces of the data. Answered puts the answer in answer;
// WantsData means the feed stopped short, and the helper was killed.
Helper::Step check(const Exchange::Request& request, const Feed& feed, const Helper::Turn& checking,
                   const Helper::Turn& turn, Exchange::Answer& answer);

// The same for data held in memory: for files read whole by their caller.
Helper::Step checkInMemory(const std::vector<unsigned char>& keyFile,
                           const std::vector<unsigned char>& signatureFile,
                           const std::vector<unsigned char>& data, const Helper::Turn& turn,
                           Exchange::Answer& answer);

// A cleartext-signed message checked with the key file, which carries its
// own data; an empty key file asks for its signed text alone.
Helper::Step checkClearSigned(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>& message,
                              const Helper::Turn& turn, Exchange::Answer& answer);

// Whether bytes are OpenPGP signatures the library reads whole. Other
// without asking the helper when their first bytes already say so.
Helper::Step readSignature(const std::vector<unsigned char>& bytes, const Helper::Turn& turn, Read& read);

// Outcomes the helper reaches before it takes the data, or without it (the
// key file, the signature file, a signature by a key not in the key file):
// none of them is about the data.
bool judgedWithoutData(Outcome outcome);

// The signer lines of an outcome, as publishers print keys: for each key
// that made a signature, the primary key's fingerprint and the user ID its
// owner bound to it, then on a line of its own (one line would not fit the
// window) the fingerprint of the subkey that signed; five signers at most,
// then how many more. Text from the key file is shown through ShownText.
std::string signerLines(const Result& result);

}  // namespace OpenPgp
