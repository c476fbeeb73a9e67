#pragma once

#include "Demo/DemoProfile.h"

#include <QStringList>

namespace kv {

// Prints a checklist comparing a persona's profile with the figures a good
// demo needs. Reads only; its findings go to standard output.
class DemoDataValidator {
public:
    void validate(const DemoProfile& profile, DemoPersona persona) const;
    // The checklist's lines, each printed as one line.
    QStringList checklist(const DemoProfile& profile, DemoPersona persona) const;
};

} // namespace kv
