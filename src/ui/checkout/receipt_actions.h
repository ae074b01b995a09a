#pragma once

#include <QString>

class ProviderContainer;
class QWidget;

// The receipt actions of any screen that shows a stored order. Each reads the loaded order
// detail, builds its document off the GUI thread and hands it to the print or share dialog;
// failures show as an error message on `context` while it is still shown.
void printNota(QWidget *context, ProviderContainer &container, const QString &orderId);
void shareReceipt(QWidget *context, ProviderContainer &container, const QString &orderId);
// The kitchen order ticket.
void printOrder(QWidget *context, ProviderContainer &container, const QString &orderId);
