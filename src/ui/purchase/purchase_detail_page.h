#pragma once

#include "application/purchase/data/purchase_detail.h"

#include <QString>
#include <QWidget>

class BdAsyncView;
class BdTopBarAction;
class ProviderContainer;
class PushedPageBar;
class QAbstractButton;
class QLabel;
class QVBoxLayout;

// One purchase with its lines, opened from the list under a local or a cloud id: print its note
// and, while it is "Completed", void it.
class PurchaseDetailPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseDetailPage)

public:
    PurchaseDetailPage(ProviderContainer &container, const QString &id, QWidget *parent = nullptr);

    // "2 Dus x Rp 120.000 · stok +24": the qty, the unit, the price and the base units when the
    // line was bought in a larger unit.
    [[nodiscard]] static QString lineSubtitle(const PurchaseLineDetail &line);

    void printNote();
    // Asks with the cancel dialog, then voids with its two flags.
    void voidPurchase(const QString &number);

    [[nodiscard]] BdTopBarAction *printAction() const { return m_print; }
    [[nodiscard]] QAbstractButton *voidButton() const { return m_void; }
    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] QWidget *banner() const { return m_banner; }
    // Every text the body shows, top to bottom.
    [[nodiscard]] QStringList shownTexts() const;

private:
    void render();
    void renderDetail(const PurchaseDetail &detail);

    ProviderContainer &m_container;
    QString m_id;
    PushedPageBar *m_bar = nullptr;
    BdTopBarAction *m_print = nullptr;
    QAbstractButton *m_void = nullptr;
    BdAsyncView *m_async = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_banner = nullptr;
    PurchaseDetail m_shown;
    bool m_rendered = false;
};
