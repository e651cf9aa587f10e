#pragma once

#include <QString>
#include <exception>

// The one error of all cloud work: words ready to show, and the HTTP status
// that caused it (0 when none). Whatever shows one shows `description`.
struct CloudError : std::exception {
    QString description;
    int status = 0;
    // The provider's own error code of a refused token request
    // ("invalid_grant", …); empty otherwise.
    QString code;

    CloudError(QString words, int httpStatus = 0, QString oauthCode = {})
        : description(std::move(words))
        , status(httpStatus)
        , code(std::move(oauthCode))
    {
    }
    const char* what() const noexcept override { return "cloud error"; }

    // The sentence for an HTTP status of `name`'s answer to a file call.
    static QString plain(int status, const QString& name);

    static CloudError signedOut(const QString& name);
    static CloudError unreachable(const QString& name);
    static CloudError refused(const QString& name, const QString& detail, int status, const QString& oauthCode);
    static CloudError noAnswer(const QString& name);
    static CloudError http(int status, const QString& name);
    static CloudError unexpected(const QString& name);

    // The three ways a sign-in ends without an account of its own making.
    static CloudError portBusy();
    static CloudError cancelled();
    static CloudError unidentified(const QString& name);
};
