/*
 * Sorts a social client's answers by request type: types 0 to 2 feed the level package store, if
 * there is one, and type 3 becomes a message on the application's bus. The answer is first reduced
 * to an array, so the cases only have to look at its elements.
 */
#include "Host/SocialCallbacks.h"

#include "Host/HostMessageIds.h"
#include "Host/PackageLevelHandler.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"

using Torvane::Logger;

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";

// A like went through when the first answer holds a single value, "true".
bool likeSucceeded(const nlohmann::json& list)
{
    // The order matters: begin() needs the one member, and get_ref throws if the value is not a
    // string. [{"a":"true"}] passes, while a JSON boolean true does not.
    if (list.empty() || !list.front().is_object() || list.front().size() != 1)
        return false;
    const nlohmann::json& value = list.front().begin().value();
    return value.is_string() && value.get_ref<const std::string&>() == "true";
}

} // namespace

SocialCallbacks::SocialCallbacks() : mStore(&PackageLevelHandler::sink()) {}

void SocialCallbacks::requestSuccessful(int requestType, const nlohmann::json& answer)
{
    const nlohmann::json list = answer.is_array() ? answer : nlohmann::json::array();
    // By default dump throws on invalid UTF-8; replacing the bad bytes keeps a log line from
    // stopping the answer's handling.
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Request returned successfully: %i - %s\n", requestType,
                   list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    switch (requestType) {
    case 0:
        if (mStore)
            mStore->saveLevelPackages(list);
        break;
    case 1:
        if (mStore)
            for (const nlohmann::json& photo : list)
                mStore->saveLevel(photo);
        break;
    case 2:
        // value() throws on anything but an object, hence the checks. A missing field is passed on
        // as null.
        if (mStore && !list.empty() && list.front().is_object())
            mStore->updateLevelInfo(list.front().value("like_info", nlohmann::json()),
                                    list.front().value("object_id", nlohmann::json()));
        break;
    case 3: {
        const bool success = likeSucceeded(list);
        if (success)
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "SUCCESS\n");
        Torvane::Message result(Torvane::MC_APPLICATION, MID_ReportLikeResult);
        // Sent for a failed like too, with 0, and whether or not there is a store.
        result.mProperties.setValueForKey("LikeSuccessful", Torvane::Property(success ? 1 : 0));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(result);
        break;
    }
    default:
        break;
    }
}

} // namespace Rururuvo
