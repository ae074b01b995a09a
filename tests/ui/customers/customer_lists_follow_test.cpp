/*
 * Checks that the customers page, its two counts and the checkout picker move together between
 * local and cloud rows, and that all of them show a customer saved from either form. The fixture
 * puts both widgets in one window over one container, so they share its providers, while a fake
 * read API serves the cloud rows. A test changes one thing at a time, then polls through shows()
 * until the four readings agree. SetUp leaves the cloud pointer null, so both tests start from the
 * single local row.
 */
#include "ui/core/navigation/router/route_page_registry.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "foundation/utils/json.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_table.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/checkout/customer_picker.h"
#include "ui/customers/customer_form_sheet.h"
#include "ui/customers/customers_page.h"
#include "support/fake_cloud_read_api.h"
#include "ui/customers/customers_test_support.h"

#include <QVBoxLayout>

namespace {

// The customers page, its counts and the checkout picker open side by side, as a tablet shows
// them after a trip from the till to the customers page. Each must show the rows of the source
// the shop reads from now, never those of the one it read from before.
class CustomerListsFollowTest : public CustomersFixture
{
protected:
    void SetUp() override
    {
        CustomersFixture::SetUp();
        // The override hands out the member `cloud` as it is when the provider is built, so a test
        // changes the source by setting the member and then invalidating the provider.
        container.overrideWith<std::shared_ptr<CloudReadApi>>(
            cloudReadApiProvider, [this](ProviderRef &) { return cloud; });
        // One of the two cloud rows has a null phone, so the counts must read 2 and 1, against 1
        // and 0 for the local row. No name occurs in both sources, so a row left over from the
        // other one is noticed.
        cloudRows = {{{"id", "c-1"}, {"name", "Budi Awan"}, {"phone", "0812"}},
                     {{"id", "c-2"}, {"name", "Citra Awan"}, {"phone", nullptr}}};
        api->onAnyList([this](const FakeCloudReadApi::Read &read) {
            EXPECT_EQ(read.collection, QStringLiteral("Customers"));
            return cloudRows;
        });
        add(QStringLiteral("Ani Lokal"));

        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        const RoutePageContext context{container, QStringLiteral("/customersPage"), true, false};
        layout->addWidget(customersShellPage(context, window.get()));
        picker = new CustomerPickerContent(container, false, window.get());
        layout->addWidget(picker);
        window->resize(1280, 1000);
        window->show();
        // The page sits inside what customersShellPage returns, so it is looked up in the window,
        // which owns it.
        page = window->findChild<CustomersPage *>();
    }

    // Both steps are needed: the member alone would not reach a provider value that is already
    // built. A null pointer means that the shop has no cloud reads, and the tests then expect
    // local rows.
    void setCloud(bool available)
    {
        cloud = available ? api : nullptr;
        container.invalidate(cloudReadApiProvider);
    }

    QStringList pageNames() const
    {
        QStringList out;
        for (int row = 0; row < page->rowCount(); ++row)
            out << page->customerAt(row).name;
        return out;
    }

    QStringList pickerNames() const
    {
        QStringList out;
        for (const Customer &customer : picker->rows())
            out << customer.name;
        return out;
    }

    // Until the list, the picker and the counts all show `names`, of which `withPhone` have a
    // phone.
    ::testing::AssertionResult shows(const QStringList &names, int withPhone)
    {
        // All four readings must match in the same poll, so a list that has switched while the
        // counts still lag keeps waiting.
        const bool settled = waitUntil([&] {
            return pageNames() == names && pickerNames() == names
                   && page->totalFigure() == QString::number(names.size())
                   && page->withPhoneFigure() == QString::number(withPhone);
        });
        if (settled)
            return ::testing::AssertionSuccess();
        // The values are read again after the wait ran out, so the message tells which of the four
        // fell behind.
        return ::testing::AssertionFailure()
               << "list " << pageNames().join(',').toStdString() << " / picker "
               << pickerNames().join(',').toStdString() << " / counts "
               << page->totalFigure().toStdString() << ", "
               << page->withPhoneFigure().toStdString();
    }

    std::shared_ptr<FakeCloudReadApi> api = std::make_shared<FakeCloudReadApi>();
    std::shared_ptr<CloudReadApi> cloud;
    QList<Json> cloudRows;
    std::unique_ptr<QWidget> window;
    CustomersPage *page = nullptr;
    CustomerPickerContent *picker = nullptr;
};

TEST_F(CustomerListsFollowTest, ListPickerAndCountsFollowTheConnectionAndTheCloudReads)
{
    const QStringList local{"Ani Lokal"};
    const QStringList fromCloud{"Budi Awan", "Citra Awan"};
    ASSERT_TRUE(shows(local, 0));

    struct Step
    {
        const char *name;
        std::function<void()> change;
        QStringList names;
        int withPhone;
    };
    // The order matters, as each step starts from the state the last one left: going offline
    // proves something only while cloud reads are on, and ending them only once the connection is
    // back.
    const QList<Step> steps{
        {"cloud reads begin", [&] { setCloud(true); }, fromCloud, 1},
        {"going offline", [&] { connectivity->setOnline(false); }, local, 0},
        {"back online", [&] { connectivity->setOnline(true); }, fromCloud, 1},
        {"cloud reads end", [&] { setCloud(false); }, local, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_TRUE(shows(step.names, step.withPhone));
    }
}

TEST_F(CustomerListsFollowTest, ACustomerSavedFromThePickerOrTheFormShowsEverywhere)
{
    // The stored rows change under a repository that tells no one: only the tables do.
    writeAs(StaffRole::Owner);
    ASSERT_TRUE(shows({"Ani Lokal"}, 0));

    bool picked = false;
    QObject::connect(picker, &CustomerPickerContent::closed, picker,
                     [&](const CustomerPickerResult &result) {
                         // The result is a variant; std::get would throw on another alternative,
                         // so the held type is tested first.
                         picked = std::holds_alternative<Customer>(result)
                                  && std::get<Customer>(result).name == QStringLiteral("Budi");
                     });
    picker->add();
    AddCustomerForm *addForm = nullptr;
    // The form turns up while events run, so the poll looks for it and keeps the pointer in the
    // same expression.
    ASSERT_TRUE(waitUntil([&] { return (addForm = window->findChild<AddCustomerForm *>()); }));
    addForm->nameField()->setText(QStringLiteral("Budi"));
    addForm->phoneField()->setText(QStringLiteral("0812"));
    addForm->save();
    EXPECT_TRUE(waitUntil([&] { return picked; }));
    EXPECT_TRUE(shows({"Ani Lokal", "Budi"}, 1));

    page->showForm();
    CustomerFormSheet *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = window->findChild<CustomerFormSheet *>()); }));
    form->nameField()->setText(QStringLiteral("Cici"));
    // Cici is saved without a phone: the total goes from 2 to 3 while the count with a phone stays
    // at 1.
    form->save();
    EXPECT_TRUE(shows({"Ani Lokal", "Budi", "Cici"}, 1));
}

} // namespace
