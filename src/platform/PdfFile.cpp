#include "platform/PdfFile.h"

#include <QFileInfo>
#include <poppler-qt6.h>

PdfFile::PdfFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (document && !document->isLocked())
        document_ = std::move(document);
}

PdfFile::~PdfFile() = default;

bool PdfFile::isOpen() const { return document_ != nullptr; }

int PdfFile::pageCount() const { return document_ ? document_->numPages() : 0; }

QString PdfFile::pageText(int index) const
{
    if (!document_ || index < 0 || index >= document_->numPages())
        return {};
    std::unique_ptr<Poppler::Page> page = document_->page(index);
    return page ? page->text(QRectF()) : QString();
}

QImage PdfFile::pagePicture(int index, int maxPixels) const
{
    if (!document_ || index < 0 || index >= document_->numPages() || maxPixels <= 0)
        return {};
    std::unique_ptr<Poppler::Page> page = document_->page(index);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    const double longer = qMax(points.width(), points.height());
    if (longer <= 0)
        return {};
    const double dpi = 72.0 * maxPixels / longer;
    return page->renderToImage(dpi, dpi);
}
