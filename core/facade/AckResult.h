#pragma once

namespace Qel::Model {

// The verdict on one command: what QelCore::doCommand returns.
enum _AckResult {
    ACK_OK = 0,          // acknowledged (or a pass-through that is not checked)
    ACK_FAIL = 1,        // the transfer failed: unfinished exchange, wrong id, length or checksum, unknown word
    ACK_DEAD = 2,        // the controller answered with the dead word, or a data packet echoed another page
    ACK_NOT_SUPPORT = 3  // the dead word with a status high byte of 1
};

} // namespace Qel::Model
