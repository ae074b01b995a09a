#pragma once

#include <QString>

class AppRouter;

// Opens the completed page of a new order over the cashier page, closing what lies above it
// (the payment page), so that the completed page's way back returns to the selling screen.
// Without the cashier page in the stack, it opens over the first page.
void openOrderCompletedPage(AppRouter &router, const QString &orderId);
