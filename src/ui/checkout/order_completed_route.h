#pragma once

#include <QString>

class AppRouter;
class ProviderContainer;
class QWidget;
namespace SaleActions {
struct Stored;
}

// Opens the completed page of a new order over the cashier page, closing what lies above it
// (the payment page), so that the completed page's way back returns to the selling screen.
// Without the cashier page in the stack, it opens over the first page.
void openOrderCompletedPage(AppRouter &router, const QString &orderId);

// The end of a sale on a payment screen: its kitchen ticket's failure, the completed page, then
// the notice that its copy to the cloud waits.
void openSoldOrder(QWidget *screen, ProviderContainer &container, const SaleActions::Stored &sold);
