// The player's answers to the rate request, kept between runs in "rateApp.xml" in the user folder:
// how often the request came up, a refusal for good, a postponement date, and the application
// version they belong to.
#pragma once

#include "framework/engBaseObject.h"
#include "framework/engDateTime.h"

#include <cstdint>
#include <string>

class engRateApp : public engBaseObject
{
public:
    // Created on first use, which reads the file. Lives until the process ends.
    static engRateApp* Instance();

    // No answers; reads nothing.
    engRateApp();
    engRateApp(const engRateApp&) = delete;
    engRateApp& operator=(const engRateApp&) = delete;

    // Reads the file. Answers given for another application version are dropped and the file is
    // written again at once. A missing file changes nothing; a damaged one is logged and ignored.
    void Load();
    // Writes the file safely (through a temporary file that replaces the old one); false when
    // that failed.
    bool Save();

    int32_t GetCount() const { return m_count; }
    bool IsNever() const { return m_never != 0; }
    bool HasLaterDate() const { return m_laterSet != 0; }
    engDateTime& GetLaterDate() { return m_laterDate; }
    // The user folder followed by "rateApp.xml".
    std::u16string GetPath() const;

private:
    int32_t m_count = 0;
    engDateTime m_laterDate;
    int32_t m_never = 0;
    int32_t m_laterSet = 0;
};
