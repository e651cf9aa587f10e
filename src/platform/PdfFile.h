#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

namespace Poppler {
class Document;
}

// One PDF document through poppler: page texts and page pictures.
class PdfFile {
public:
    explicit PdfFile(const QString& path);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    bool isOpen() const;
    int pageCount() const;
    // The plain text of a page (index from 0); empty when it has none.
    QString pageText(int index) const;
    // The text of the first `pages` pages, each followed by a line feed,
    // stopping after the page that takes the text past `enough` characters.
    // Read in a worker process with a memory and time limit: a page that
    // exceeds them ends the reading there, keeping the pages before it. None
    // when the file is no regular file or no PDF.
    static std::optional<QString> text(const QString& path, int pages, int enough);

    // The page drawn so that its longer side is at most maxPixels; null on failure.
    QImage pagePicture(int index, int maxPixels) const;
    // The first page of a file drawn the same way, in the worker process with
    // its memory and time limits (a page built to exhaust the renderer costs
    // only that process); null on failure or when the limits stopped it.
    static QImage firstPage(const QString& path, int maxPixels);

private:
    struct Source;
    std::unique_ptr<Source> source_; // outlives the document, which reads from it
    std::unique_ptr<Poppler::Document> document_;
};
