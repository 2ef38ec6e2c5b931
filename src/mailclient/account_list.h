#pragma once
// The Bat!'s accounts for the current user, as the account list shows them.
#include <cstdint>

#include "platform/controls.h"
#include "platform/registry.h"

namespace pakto {

inline constexpr const char* kAccountsKey = "Software\\RIT\\The Bat!\\Users Depot";
// Every missing account value still adds an empty entry, so an absurd "Count" would make an
// absurdly long list.
inline constexpr std::int32_t kMaxAccounts = 10000;

// Adds one entry per account number, empty where the value is missing, and selects the last entry
// equal to "Default", else the first. A failed read leaves what was added so far, selects nothing
// and passes the RegistryError on.
void FillAccountList(IRegistry& registry, IDropDownList& list);

}  // namespace pakto
