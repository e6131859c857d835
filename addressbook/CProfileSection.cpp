/*
 * Passes single-key reads and writes on to the settings store, under whatever section name
 * m_strSection holds at the call.
 */
#include "addressbook/CProfileSection.h"

#include "settings/SettingsStore.h"

CProfileSection::CProfileSection(SettingsStore &store)
    : m_store(store)
{ }

std::string CProfileSection::ReadKey(const std::string &key) const
{
    return m_store.ReadString(m_strSection, key);
}

bool CProfileSection::WriteKey(const std::string &key, const std::string &value)
{
    return m_store.WriteString(m_strSection, key, value);
}
