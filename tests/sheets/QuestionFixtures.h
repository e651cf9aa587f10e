/*
 * Supplies what the question tests share: small builders for files, buckets and plans, and a base
 * fixture that puts settings held in memory in place of the standard ones. The fixture does this
 * before each test and undoes it afterwards, so the order of tests does not matter.
 */
#pragma once

#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "planning/KnownProjects.h"
#include "planning/Remembered.h"
#include "planning/Reasons.h"
#include "sheets/SmartQuestions.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace QuestionFixtures {

// The path is made up and nothing is written to disk.
inline DariVado file(const QString& name, DariVado::Kind kind = DariVado::Kind::document, const QString& text = {})
{
    DariVado item(QStringLiteral("/home/user/Downloads/") + name, kind, 1000, std::nullopt, std::nullopt);
    item.editFindings().text = text;
    return item;
}

// The default argument is evaluated anew on every call, so buckets made without IDs hold one file
// each and share none.
inline Bucket bucket(const QString& name, std::vector<QUuid> ids = {QUuid::createUuid()}, const QString& reason = {})
{
    return Bucket(name, std::move(ids), QStringLiteral("folder"), 0, reason);
}

inline std::vector<QUuid> idsOf(const std::vector<DariVado>& files)
{
    std::vector<QUuid> ids;
    for (const DariVado& item : files)
        ids.push_back(item.id);
    return ids;
}

inline QStringList names(const VizeVuzi& plan)
{
    QStringList list;
    for (const Bucket& b : plan.buckets)
        list << b.name;
    return list;
}

// Gives the first match, or null. The pointer leads into plan.buckets and is lost when that list
// changes.
inline const Bucket* named(const VizeVuzi& plan, const QString& name)
{
    for (const Bucket& b : plan.buckets)
        if (b.name == name)
            return &b;
    return nullptr;
}

// Settings in memory, no known projects, empty memories: each test starts clean
// and leaves nothing behind.
class QuestionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
        SmartQuestions::setKeptApartMemory(std::nullopt);
        SmartQuestions::setFamiliesSkippedMemory(std::nullopt);
        SmartQuestions::setAskedCodesMemory(std::nullopt);
        L::fixLanguageForRun(false);
    }
    void TearDown() override
    {
        SmartQuestions::setKeptApartMemory(std::nullopt);
        SmartQuestions::setFamiliesSkippedMemory(std::nullopt);
        SmartQuestions::setAskedCodesMemory(std::nullopt);
        // The standard must stop pointing at defaults before the fixture, and defaults with it, is
        // destroyed.
        Defaults::replaceStandard(nullptr);
        L::fixLanguageForRun(std::nullopt);
    }
    void knowProjects(const std::vector<KnownProjects::Project>& projects) { remembered.projects.setAll(projects); }
    // Codes among the projects remembered so far.
    std::vector<SmartQuestions::Code> codes(const std::vector<DariVado>& items) const
    {
        return SmartQuestions::codes(items, remembered.projects.all());
    }

    Defaults defaults;
    Remembered remembered;
};

} // namespace QuestionFixtures
