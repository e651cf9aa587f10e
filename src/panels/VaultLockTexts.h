#pragma once

#include "securerecords/VaultError.h"

#include <QString>

// Every sentence of Lock in Cofra. The run's results, the refusals and the
// "connected" toast are in English whatever the interface language; the
// others are English/Arabic pairs.
namespace VaultLockTexts {

QString notInstalled();
QString connectAskLong();
QString connectAskShort();
QString busy();
QString lockingOne(const QString& name);
QString lockingSeveral(int count);
QString mismatch();
QString connected();
QString panelPrompt();
QString panelMessage();
QString connectFirst();
QString cofraLocked();
QString disconnected();
QString fileGone(const QString& name);
QString folder(const QString& name);
QString cloudOnly(const QString& name);
QString notLockable(const QString& name);
QString noPrivateFolder();
QString withProblems(int done, const QString& firstProblem);
QString lockedOne(const QString& name);
QString lockedSeveral(int done);
QString localNotes(const QString& parentFolder);
QString driveNotes(const QString& providerName, const QString& accountLabel);

// The problem shown for a file the service or the client refused.
QString words(const VaultError& error, const QString& name);

} // namespace VaultLockTexts
