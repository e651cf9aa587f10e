#pragma once

#include <QString>
#include <memory>
#include <optional>

// A language model that runs on this machine. Every request is a fresh
// conversation: instructions and one prompt go in, one answer comes out.
// Requests block, so callers run them away from the main thread.
class LanguageModel {
public:
    enum class State {
        notConfigured, // no address is set
        notLocal,      // the address is not a loopback address of this machine
        notAnswering,  // nothing answers at the address
        notReady,      // the server answers but has no model to offer yet
        available,
    };

    virtual ~LanguageModel() = default;
    // Asks the server afresh; quick, with a short limit on the wait.
    virtual State state() = 0;
    // The whole answer, or none when the request fails in any way.
    virtual std::optional<QString> respond(const QString& instructions, const QString& prompt) = 0;
};

// A model served by an Ollama-compatible HTTP endpoint on a loopback address,
// so file names and texts never leave the machine.
class LocalModelServer : public LanguageModel {
public:
    // Settings of the program's defaults domain; both empty by default. With
    // no model name the first model the server lists is used.
    static QString addressKey(); // "config.localModelAddress", e.g. "http://127.0.0.1:11434"
    static QString modelKey();   // "config.localModelName"
    static std::unique_ptr<LocalModelServer> configured();

    LocalModelServer(QString address, QString model = {});

    State state() override;
    std::optional<QString> respond(const QString& instructions, const QString& prompt) override;

    // The model the requests name, once state() has found it.
    QString model() const { return model_; }

private:
    QString address_;
    QString wantedModel_;
    QString model_;
};
