#pragma once

#include <QString>
#include <QStringList>

class Remembered;
struct SupportFolder;

// Checks that show, without any window work, what the program makes of real
// data. Each prints its report lines on standard output.
namespace SelfChecks {

// Runs the reading self-check the run's switches ask for (--read, --faces)
// and gives the exit code; what was read before is recalled from `support`.
// The program's entry answers --undo-last itself.
int run(const QStringList& arguments, const SupportFolder& support);

// What reading finds in one file: four lines, or nothing when the folder
// listing does not offer the file.
QStringList readReport(const QString& path, const Remembered& remembered);
// Prints the report; a file that cannot be read, or that the listing leaves
// alone, gets a sentence on standard error and a non-zero result.
int read(const QString& path, const Remembered& remembered);

// Groups the faces in the pictures of `folder`, names groups from
// "number=name" arguments into `remembered`, and writes a few face crops into
// `output`. Pictures read before are recalled from the support folder's cache.
void faces(const QString& folder, const QString& output, const QStringList& naming, Remembered& remembered,
           const SupportFolder& support);

} // namespace SelfChecks
