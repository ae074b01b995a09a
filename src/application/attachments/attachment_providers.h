#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/local/tables/order_tables.h"
#include "application/attachments/data/attachment_repository.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// An order photo with the absolute path of its file.
struct OrderAttachmentView
{
    QString path;
    OrderAttachment row;

    bool operator==(const OrderAttachmentView &) const = default;
};

// The photo reads follow order_attachments, the limits setting_general.
extern const Provider<std::shared_ptr<AttachmentRepository>> attachmentRepositoryProvider;
extern const NotifierProvider<FutureNotifier<AttachmentSettings>> attachmentSettingsProvider;
extern const NotifierProvider<FutureNotifier<qint64>> attachmentUsageProvider;
// The local id of an order id that may be a cloud id: mapped through the recorder's id map while
// the data lives in the cloud, else the id itself.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QString>>, QString> localOrderIdProvider;
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QList<OrderAttachment>>>, QString>
    orderAttachmentsProvider;
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QList<OrderAttachmentView>>>, QString>
    orderAttachmentViewsProvider;
// Whether this run has swept the attachment folder of stray files; set only after a sweep
// succeeded, so that the first strip shown sweeps and later ones do not.
struct AttachmentSweepFlag
{
    bool swept = false;
};
extern const Provider<std::shared_ptr<AttachmentSweepFlag>> attachmentSweepFlagProvider;
// Absolute paths of one job log entry's photos, oldest first.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QStringList>>, QString>
    jobLogAttachmentsProvider;
