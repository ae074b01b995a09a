#pragma once

#include "foundation/utils/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <stdexcept>
#include <string>

// What a module of the cloud server exports under name, as JSON: the module is found above the
// test program (which sits in the build tree) by its path in the checkout, and read by node.
inline Json serverExport(const QString &module, const QString &name)
{
    QString file;
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (QFileInfo::exists(dir.filePath(module))) {
            file = dir.filePath(module);
            break;
        }
    } while (dir.cdUp());
    if (file.isEmpty())
        throw std::runtime_error(module.toStdString() + " not found above the test program");
    QProcess node;
    node.start(QStringLiteral("node"),
               {QStringLiteral("--input-type=module"), QStringLiteral("-e"),
                QStringLiteral("const m = await import(process.argv[1]); "
                               "console.log(JSON.stringify(m[process.argv[2]]));"),
                QUrl::fromLocalFile(file).toString(), name});
    if (!node.waitForFinished(60000) || node.exitCode() != 0)
        throw std::runtime_error("node could not read " + module.toStdString() + ": "
                                 + node.readAllStandardError().toStdString());
    return Json::parse(node.readAllStandardOutput().toStdString());
}
