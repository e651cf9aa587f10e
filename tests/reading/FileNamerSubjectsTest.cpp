/*
 * Checks the names FileNamer draws from recognised text: subjects for screenshots, web domains,
 * and titles for invoices and receipts. Each test walks a table or a few literals, puts the text
 * into a DariVado built in memory, makes one FileNamer call and compares the optional result.
 * Nothing is shared between rows, so a row can be added or moved without touching the others.
 */
#include "reading/FileNamer.h"

#include <gtest/gtest.h>

namespace {

using Group = DariVado::ScreenshotGroup;

// The tables hold en dashes, pound signs and Arabic, so the bytes must be decoded as UTF-8 for the
// comparisons to hold.
QString u(const char* text) { return QString::fromUtf8(text); }

// Group and text go in through the findings, as the constructor takes neither. A group of nullopt
// stands for a screenshot that was not sorted into any group.
DariVado screenshot(std::optional<Group> group, const char* text, const char* name = "Screenshot 1.png")
{
    DariVado file(QStringLiteral("/home/sam/Desktop/") + u(name), DariVado::Kind::screenshot, 1000, std::nullopt,
                  std::nullopt);
    file.editFindings().screenshotGroup = group;
    file.editFindings().text = u(text);
    return file;
}

struct SubjectCase {
    const char* what;
    std::optional<Group> group;
    const char* text;
    // nullopt means that no name may be returned at all, which is different from an empty name.
    std::optional<const char*> expected;
};

// Rows pin the choice between rival lines as well as the wording. Gemini stands first in its text,
// yet ChatGPT is chosen. The two website titles are both 22 characters long, so the earlier one
// wins. For code, "const total = items.reduce(0, +)" is cut before the equals sign and "func
// loadThumbnails(" before the bracket.
TEST(FileNamerSubjects, ScreenshotSubjectsByGroup)
{
    const SubjectCase cases[] = {
        {"chat question", Group::aiChat,
         "Thu 2 Oct 10:31\nChatGPT\nHow do I rename files in bulk?\nChatGPT can make mistakes. Check important info.",
         "ChatGPT – How do I rename files in bulk"},
        {"app by table order", Group::aiChat, "Gemini\nChatGPT\nWhat is the best way to learn Arabic?",
         "ChatGPT – What is the best way to learn Arabic"},
        {"short question skipped", Group::aiChat, "Claude\nWhy not?\nTell me about the old harbour",
         "AI chat – Tell me about the old harbour"},
        {"screen words never the subject", Group::aiChat, "Grok\nAsk anything you like here\nNew chat with Grok today",
         "Grok chat"},
        {"nothing recognised", Group::aiChat, "hello", "AI chat"},
        {"website", Group::website,
         "https://www.example.co.uk/news/2025/story\nLocal bakery wins national bread award\nShare   Save   Print",
         "example.co.uk – Local bakery wins national bread award"},
        {"website longest title first on ties", Group::website, "Alpha beta gamma delta\nDelta gamma beta alpha",
         "Alpha beta gamma delta"},
        {"website domain only", Group::website, "docs.python.org\nHome", "docs.python.org"},
        {"website nothing", Group::website, "Home", std::nullopt},
        {"code opener", Group::code, "import x\nconst total = items.reduce(0, +)\nfunc other()", "Code – const total"},
        {"code func", Group::code, "func loadThumbnails(in folder: URL) {", "Code – func loadThumbnails"},
        {"code without opener", Group::code, "• x = 1 •\ny = 2", "Code – x = 1"},
        {"code without text", Group::code, "", "Code – snippet"},
        {"document", Group::document, "Tenancy Agreement\nThis agreement is made", "Tenancy Agreement"},
        {"other", Group::other, "Settings\nWi-Fi and Bluetooth\nmore", "Wi-Fi and Bluetooth"},
        {"no group, one-word lines", std::nullopt, "Settings\nGeneral\nAbout", std::nullopt},
    };
    for (const SubjectCase& c : cases) {
        const auto subject = FileNamer::screenshotName(screenshot(c.group, c.text));
        // ASSERT ends the whole test on a mismatch, so the dereference below never meets an empty
        // optional; the rows after a failing one are not run.
        ASSERT_EQ(subject.has_value(), c.expected.has_value()) << c.what << " gave " << subject.value_or(QString()).toStdString();
        if (c.expected) {
            EXPECT_EQ(*subject, u(*c.expected)) << c.what;
        }
    }
}

TEST(FileNamerSubjects, Domains)
{
    EXPECT_EQ(FileNamer::domain(QStringLiteral("Visit HTTPS://WWW.Example.COM/path")), QStringLiteral("example.com"));
    EXPECT_EQ(FileNamer::domain(QStringLiteral("http://news.bbc.co.uk/x")), QStringLiteral("news.bbc.co.uk"));
    EXPECT_FALSE(FileNamer::domain(QStringLiteral("example.community and file.txt")));
}

struct InvoiceCase {
    const char* what;
    const char* name;
    const char* text;
    std::optional<const char*> expected;
};

// The file name matters beside the text: "receipt" or "ايصال" in it turns an invoice into a
// receipt. A subtotal is never taken as the amount, and digits keep the script they were written
// in. In the last row the English number decides the language, so the Arabic total is left out of
// the name.
TEST(FileNamerSubjects, InvoiceAndReceiptNames)
{
    const InvoiceCase cases[] = {
        {"number and amount", "scan.pdf", "Invoice No: inv-912\nAmount due: £ 1,200.50", "Invoice inv-912 – £ 1,200.50"},
        {"number only", "scan.pdf", "INVOICE # INV-2041", "Invoice INV-2041"},
        {"amount only", "scan.pdf", "Your invoice\nTotal: €80.00", "Invoice – €80.00"},
        {"order and total", "scan.pdf", "Order #112-4482\nTotal: $12.99", "Invoice – Order 112-4482 – $12.99"},
        {"receipt by order number", "scan.pdf", "Order number: 112-4482\nGrand total $12.99",
         "Receipt – Order 112-4482 – $12.99"},
        {"receipt by name", "receipt-march.pdf", "Order no. 5566-1", "Receipt – Order 5566-1"},
        {"subtotal is no amount", "scan.pdf", "Order #112-4482\nSubtotal: $10.00", "Invoice – Order 112-4482"},
        {"nothing in English or Arabic", "scan.pdf", "Receipt\nSubtotal £8.00", std::nullopt},
        {"Arabic invoice", "scan.pdf", "رقم الفاتورة: 10452\nالإجمالي: 1,250.00 ر.س", "فاتورة 10452 – 1,250.00 ر.س"},
        {"Arabic receipt by stem", "ايصال المتجر.pdf", "رقم الفاتورة: 10452\nالإجمالي: 1,250.00 ر.س",
         "إيصال 10452 – 1,250.00 ر.س"},
        {"Arabic currency first", "scan.pdf", "الإجمالي: ر.س 1,250", "فاتورة – ر.س 1,250"},
        {"Arabic subtotal skipped", "scan.pdf", "المجموع الفرعي: 900 ر.س\nرقم الطلب: 7781", "فاتورة 7781"},
        {"Arabic-Indic digits", "scan.pdf", "رقم الإيصال: ١٠٤٥٢\nالمبلغ المدفوع: ٢٥٠٫٥٠ ريال",
         "إيصال ١٠٤٥٢ – ٢٥٠٫٥٠ ريال"},
        {"English number wins", "scan.pdf", "Invoice number 20417\nالإجمالي: 1,250.00 ر.س", "Invoice 20417"},
    };
    for (const InvoiceCase& c : cases) {
        DariVado file(QStringLiteral("/home/sam/Documents/") + u(c.name), DariVado::Kind::pdf, 1000, std::nullopt,
                      std::nullopt);
        file.editFindings().text = u(c.text);
        const auto name = FileNamer::invoiceName(file);
        ASSERT_EQ(name.has_value(), c.expected.has_value()) << c.what << " gave " << name.value_or(QString()).toStdString();
        if (c.expected) {
            EXPECT_EQ(*name, u(*c.expected)) << c.what;
        }
    }
}

} // namespace
