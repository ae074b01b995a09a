#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A payload field that holds the id of a row of another collection.
struct ForeignKeyRef
{
    QString field;
    QString collection;

    bool operator==(const ForeignKeyRef &) const = default;
};

// What the write path needs of one mirrored collection: its cloud name and its references, in
// translation order.
struct SyncSourceInfo
{
    QString collection;
    QList<ForeignKeyRef> fkRefs;

    bool operator==(const SyncSourceInfo &) const = default;
};

// Collection name -> its references.
using ForeignKeyTable = QHash<QString, QList<ForeignKeyRef>>;

// The 26 mirrored collections in mirror order: every collection stands below the collections it
// refers to, so parents are paired in the id map before their children are translated.
[[nodiscard]] const QList<SyncSourceInfo> &syncSourceList();

// Each source's collection set to its references, in list order (a later source of the same
// collection replaces an earlier one).
[[nodiscard]] ForeignKeyTable foreignKeyTableOf(const QList<SyncSourceInfo> &sources);
