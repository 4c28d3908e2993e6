// The backend's account and comment calls: plain signed generic calls.
#include "XKVBackendConnection.h"

#include "XKVBackendResponse.h"

// Changes no account state itself. The connection counts as authenticated once a reply with a
// non-empty "authenticated" text has passed through processStandardResponseFields.
std::shared_ptr<XKVBackendResponse> XKVBackendConnection::loginUsername(const std::string& user,
                                                                        const std::string& password)
{
    return callRemoteMethod("brennic.auth.login", XKVPostMap{{"username", user}, {"password", password}});
}

std::shared_ptr<XKVBackendResponse> XKVBackendConnection::logout()
{
    // Cleared here because replies cannot do it: processStandardResponseFields skips empty texts.
    // authenticated() is false from now on, even if the returned response is never started.
    mAuthenticatedUsername.reset();
    mAuthenticatedID.reset();
    return callRemoteMethod("brennic.auth.logout", std::nullopt);
}

std::shared_ptr<XKVBackendResponse> XKVBackendConnection::createUsername(const std::string& user,
                                                                         const std::string& password,
                                                                         const std::string& email,
                                                                         const std::optional<std::string>& avatar)
{
    // A missing avatar is sent as an empty text, so the field is present and signed either way.
    return callRemoteMethod("brennic.auth.create", XKVPostMap{{"username", user},
                                                               {"password", password},
                                                               {"email", email},
                                                               {"avatar", avatar.value_or(std::string())}});
}

std::shared_ptr<XKVBackendResponse> XKVBackendConnection::getCommentsForApp(const std::string& app,
                                                                            const std::string& entityId, int32_t type)
{
    // The page and its size are fixed: each call asks for page 0 with 20 entries, whatever the app
    // or entity.
    return callRemoteMethod("brennic_comments_get", XKVPostMap{{"app", app},
                                                               {"type", static_cast<int64_t>(type)},
                                                               {"entity_id", entityId},
                                                               {"page", 0},
                                                               {"per_page", 20}});
}

std::shared_ptr<XKVBackendResponse> XKVBackendConnection::addComment(const std::string& comment,
                                                                     const std::string& entityId,
                                                                     const std::string& app, int32_t type)
{
    // The comment is posted as written, while the signature is computed over a changed copy: "a b"
    // goes into the body unchanged but is signed as the encoded form of "a+b".
    return callRemoteMethod("brennic_comments_add", XKVPostMap{{"comment", comment},
                                                               {"app", app},
                                                               {"entity_id", entityId},
                                                               {"type", static_cast<int64_t>(type)}});
}
