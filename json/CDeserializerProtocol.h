#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "json/Value.h"

#include <optional>

namespace json {

// What the ad client asks of a reader of server replies: the dictionary at the top of a reply.
class CDeserializerProtocol {
public:
    virtual ~CDeserializerProtocol() = default;

    // The dictionary that `data` begins with, or nothing; when there is nothing and `outError` is
    // given, it receives why.
    virtual std::optional<Dictionary> deserializeAsDictionary(
        const foundation::Data& data, foundation::Error* outError)
        = 0;
};

} // namespace json
