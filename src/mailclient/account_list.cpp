#include "mailclient/account_list.h"

#include <algorithm>
#include <string>

#include "mailclient/registry_reader.h"

namespace pakto {

void FillAccountList(IRegistry& registry, IDropDownList& list) {
    const auto reader = RegistryReader::Open(registry, kAccountsKey);
    if (!reader || !reader->ValueExists("Count")) return;
    const std::int32_t count = std::min(reader->ReadInteger("Count"), kMaxAccounts);
    int chosen = 0;
    for (std::int32_t n = 1; n <= count; ++n) {
        const std::string account = reader->ReadText("User #" + std::to_string(n));
        list.Add(account);
        // The Bat! may change its default meanwhile; the value is asked for each entry.
        if (account == reader->ReadText("Default")) chosen = n - 1;
    }
    if (list.Count() > 0) list.Select(chosen);
}

}  // namespace pakto
