#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The maker's web service as the secure-records client meets it, on a
// loopback server: "POST /api/cofra/<action>" with a JSON body and a bearer
// token, items kept in memory, upload tickets and download addresses that
// point back at this server, and switches for the failures the client must
// word. The account and update services add their endpoints through `extra`.
//
// The server answers on the thread it was made on, so the code under test
// runs on another (LoopbackHttpServer::whileServing).
class FakeMakerService {
public:
    using json = nlohmann::json;
    using Request = LoopbackHttpServer::Request;
    using Response = LoopbackHttpServer::Response;

    FakeMakerService();

    // "http://127.0.0.1:<port>", the grant's "server".
    QString address() const { return http.address(); }

    // The token every action must carry; empty takes any (or none).
    QString token = QStringLiteral("test-token");

    // What is stored: server items by id, and the uploaded locked files.
    std::map<std::string, json> items;
    std::map<std::string, QByteArray> blobs;
    std::map<std::string, qint64> blobSizes;
    json usage = json::object();
    // The "now" cursor of "items": each stored change takes the next number.
    qint64 sequence = 0;

    // Failures. An action named here is answered with this response instead.
    std::map<QString, Response> refuse;
    // Every answer of an action, upload or download is cut short.
    bool cutActions = false;
    bool cutUploads = false;
    bool cutDownloads = false;
    // Upload answers with this status instead of 200.
    int uploadStatus = 200;
    // Bytes added behind a stored file when it is downloaded.
    QByteArray downloadExtra;
    // The ticket "put" hands out for a file, instead of the one pointing here.
    std::optional<json> ticket;
    // Endpoints of other services; an answer ends the request here.
    std::function<std::optional<Response>(const Request&)> extra;

    // Uploads are read as they arrive and only their sizes kept (benchmarks
    // send gigabytes).
    void streamUploads() { http.streamBodiesOver = 1 << 20; }

    // The actions received, in order, with their bodies.
    std::vector<std::pair<QString, json>> actions;
    // What the HTTP server received, in order.
    const std::vector<Request>& requests() const { return http.requests; }

    // The answers of refusals, for the tables.
    static Response status(int code, const json& body = json::object());
    static Response text(int code, const QByteArray& body);

private:
    Response answer(const Request& request);
    Response act(const QString& action, const json& body);
    json stored(json item, bool keepVersion);

    LoopbackHttpServer http;
};
