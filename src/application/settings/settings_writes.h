#pragma once

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class SettingsRepository;

// Stores each key in turn on a worker; the first failing write ends the run with its error and
// the keys written before it stay written (there is no rollback).
[[nodiscard]] QFuture<void> writeSettingsInOrder(std::shared_ptr<SettingsRepository> settings,
                                                 QList<QPair<QString, QString>> writes);
