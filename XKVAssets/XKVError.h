#pragma once

#include <map>
#include <string>

// An error of the client library: where it comes from, its code and a text
// for people.
struct XKVError {
    std::string domain;
    long code = 0;
    std::string description;
    // Further facts of the failure (sizes, digests), as text.
    std::map<std::string, std::string> userInfo;
};
