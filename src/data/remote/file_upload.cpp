#include "data/remote/file_upload.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"
#include "data/remote/json_text.h"

namespace {

// The name goes inside a quoted header parameter: a quote, backslash or line break in it could
// end the parameter or start a header of its own.
QByteArray safeFileName(const QString &fileName)
{
    QByteArray name = fileName.toUtf8();
    for (char &c : name) {
        if (c == '"' || c == '\\' || c == '\r' || c == '\n')
            c = '_';
    }
    return name;
}

} // namespace

QString uploadFile(DirectusClient &client, const QByteArray &bytes, const QString &fileName,
                   const QByteArray &contentType, const QString &title)
{
    const QByteArray boundary = "brindo-" + IdGen::v4().toLatin1();
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/files");
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    // The server reads the fields before the file, so the title goes first.
    if (!title.isEmpty())
        request.body = "--" + boundary + "\r\n"
                       + "Content-Disposition: form-data; name=\"title\"\r\n\r\n" + title.toUtf8()
                       + "\r\n";
    request.body += "--" + boundary + "\r\n"
                    + "Content-Disposition: form-data; name=\"file\"; filename=\""
                    + safeFileName(fileName) + "\"\r\n" + "Content-Type: " + contentType
                    + "\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
    const HttpResponse response = client.send(request);
    const Json answer = Json::parse(response.body.cbegin(), response.body.cend(), nullptr, false);
    const std::optional<QString> id =
        answer.is_object() ? jsonTextOf(answer.value("data", Json()), "id") : std::nullopt;
    if (!id || id->isEmpty())
        throw AppException(QStringLiteral("Unggah berkas: server tidak memberi id file."));
    return *id;
}
