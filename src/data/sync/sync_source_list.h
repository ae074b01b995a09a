#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class AttachmentStorage;
class BranchPriceStore;
class DirectusClient;
class RemoteCollectionSource;

// A payload field that holds the id of a row of another collection.
struct ForeignKeyRef
{
    QString field;
    QString collection;

    bool operator==(const ForeignKeyRef &) const = default;
};

// Collection name -> its references.
using ForeignKeyTable = QHash<QString, QList<ForeignKeyRef>>;

// The mirror sources in mirror order.
using SyncSources = QList<std::shared_ptr<RemoteCollectionSource>>;

struct SyncSourceOptions
{
    // False on cashiers' devices: no cost field is requested or kept.
    bool includeCost = true;
    // The server flow that serves job statuses, job logs and order photos.
    QString jobsFlowId;
};

// The 26 mirrored collections in mirror order: every collection stands below the collections it
// refers to, so parents are paired in the id map before their children are translated.
[[nodiscard]] SyncSources syncSourceList(DirectusClient &client, BranchPriceStore &prices,
                                         const AttachmentStorage &attachments,
                                         const SyncSourceOptions &options);

// Each source's collection set to its references, in list order (a later source of the same
// collection replaces an earlier one).
[[nodiscard]] ForeignKeyTable foreignKeyTableOf(const SyncSources &sources);
