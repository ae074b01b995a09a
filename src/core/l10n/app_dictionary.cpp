#include "core/l10n/app_text.h"

namespace {

// Filled from the fixed dictionary, in its own order.
const DictionaryEntry entries[] = {
    {"Batal", "Cancel"},
};

} // namespace

const DictionaryEntry *dictionaryEntries(int *count)
{
    *count = int(sizeof(entries) / sizeof(entries[0]));
    return entries;
}
