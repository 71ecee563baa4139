/*
 * Gives each entry state its lowercase word for the table and the API.
 */
#include "server/storage.h"

namespace server {

const char* StateName(EntryState state) {
    switch (state) {
        case EntryState::Waiting: return "waiting";
        case EntryState::Verified: return "verified";
        case EntryState::Refused: return "refused";
        case EntryState::Review: return "review";
    }
    // A value outside the four states reads as waiting.
    return "waiting";
}

}  // namespace server
