#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

// Root writes through any permission bit; a check must see what a player
// sees, so a test running as root takes an ordinary user's identity for the
// scope of this object.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : mWasRoot(geteuid() == 0)
    {
        if (mWasRoot) {
            EXPECT_EQ(seteuid(65534), 0);
        }
    }
    ~AsOrdinaryUser()
    {
        if (mWasRoot) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool mWasRoot;
};
