#pragma once

#include <QImage>
#include <QString>
#include <memory>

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
    // The page drawn so that its longer side is at most maxPixels; null on failure.
    QImage pagePicture(int index, int maxPixels) const;

private:
    std::unique_ptr<Poppler::Document> document_;
};
