#pragma once

#include "Demo/DemoProfile.h"

namespace kv {

// Builds the five personas' profiles in code. `day` is the length of one day
// in seconds; ages count back from `now`. With `withDocuments` false the demo
// documents are neither written nor listed (the caller adds them later, once
// demo data is actually shown).
struct DemoDataFactory {
    static DemoProfile createProfile(DemoPersona persona, const QDateTime& now, double day = 86400,
                                     bool withDocuments = true);

    static DemoProfile createLogicCreatorProfile(const QDateTime& now, double day, bool withDocuments = true);
    static DemoProfile createXcodeDevProfile(const QDateTime& now, double day, bool withDocuments = true);
    static DemoProfile createPhotographerProfile(const QDateTime& now, double day, bool withDocuments = true);
    static DemoProfile createGamerProfile(const QDateTime& now, double day, bool withDocuments = true);
    static DemoProfile createContentCreatorProfile(const QDateTime& now, double day, bool withDocuments = true);
};

} // namespace kv
