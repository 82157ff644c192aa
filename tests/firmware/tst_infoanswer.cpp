// Which question an answer of code 0x01 can answer, by its shape, and which
// it answers, by its order among the questions asked again and again.
#include "firmware/InfoAnswer.h"
#include "firmware/InfoAnswerMatch.h"
#include "firmware/ProtocolCodes.h"

#include <QtTest>

// Three table-driven tests and one plain loop check how answers are sorted. Qt Test pairs each
// slot with its `_data` slot by name and runs it once per row. The blocks built below feed all
// three tables: first classified alone, then held against a single query, then replayed as whole
// conversations in which one matcher carries its state from event to event. The metatype
// declarations let the enums and the event list travel through the table columns.
Q_DECLARE_METATYPE(InfoAnswer::Kind)
Q_DECLARE_METATYPE(InfoAnswerMatch::Verdict)

namespace {

const QByteArray identity = QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5");

// Builds 64 bytes: the first text from offset 0, the last bytes from offset 52, zeros between.
// Each replace swaps a run for one of equal length, so the size stays 64 as long as `last_bytes`
// has at most 12 bytes. "QH-PX30" fills 52 to 58, while a 12-byte identity fills 52 to 63 exactly.
QByteArray block(const QByteArray &first_text, const QByteArray &last_bytes = "QH-PX30")
{
    QByteArray data(64, '\0');
    data.replace(0, first_text.size(), first_text);
    data.replace(64 - 12, last_bytes.size(), last_bytes);
    return data;
}

const QByteArray application = block("APP.PX30");
const QByteArray boot_loader = block("KWQ.BOOT.PX30");
// 52 zeros and the 12 identity bytes make 64, as long as a version block, so length alone cannot
// tell the two apart.
const QByteArray identity_answer = QByteArray(52, '\0') + identity;

// Events of a conversation: "ask:app", "ask:boot" (a query goes out),
// "give up", or an answer "app", "boot", "identity" with its verdict.
struct Event
{
    QString what;
    // Read only for answers; for a query or "give up" the default stands unused.
    InfoAnswerMatch::Verdict verdict = InfoAnswerMatch::Verdict::taken;
};

}  // namespace

// Has to stand outside the unnamed namespace and after `Event` is complete.
Q_DECLARE_METATYPE(QList<Event>)

class TestInfoAnswer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kind_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("known_identity");
        QTest::addColumn<InfoAnswer::Kind>("kind");
        using Kind = InfoAnswer::Kind;
        QTest::newRow("application block") << application << identity << Kind::application_block;
        QTest::newRow("boot loader block") << boot_loader << identity << Kind::boot_loader_block;
        QTest::newRow("identity answer") << identity_answer << identity << Kind::identity;
        QTest::newRow("identity answer, identity not known yet") << identity_answer << QByteArray() << Kind::identity;
        // Shaped like an identity answer, but its last 12 bytes differ from the known identity,
        // and that decides the kind.
        QTest::newRow("another module's identity: no identity of this one")
            << QByteArray(52, '\0') + QByteArray(12, '\x77') << identity << Kind::application_block;
        QTest::newRow("short identity answer") << identity << identity << Kind::identity;
        QTest::newRow("application block without a first text, identity not known")
            << block("") << QByteArray() << Kind::identity;
        // The same data as in the row before; knowing the identity is what turns the expected kind
        // around.
        QTest::newRow("application block without a first text, identity known")
            << block("") << identity << Kind::application_block;
        // The boot loader's first text outweighs an ending that equals the identity.
        QTest::newRow("boot loader block ending in the identity")
            << block("KWQ.BOOT", identity) << identity << Kind::boot_loader_block;
    }

    void kind()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, known_identity);
        QFETCH(InfoAnswer::Kind, kind);
        QCOMPARE(InfoAnswer::kind(data, known_identity), kind);
    }

    void answers_data()
    {
        QTest::addColumn<quint8>("query");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("answers");
        // Typed quint8 to match the column, because Qt Test checks the type of each value streamed
        // into a row.
        const quint8 app = protocol::query_application_info;
        const quint8 boot = protocol::query_boot_info;
        const quint8 who = protocol::query_identity;
        QTest::newRow("version query: application block") << app << application << true;
        QTest::newRow("version query: boot loader block (the boot loader runs)") << app << boot_loader << true;
        QTest::newRow("version query: identity answer") << app << identity_answer << false;
        QTest::newRow("boot loader query: boot loader block") << boot << boot_loader << true;
        // The reverse does not hold: a version query accepts both blocks, a boot loader query only
        // its own. The conversations below depend on this difference.
        QTest::newRow("boot loader query: application block") << boot << application << false;
        QTest::newRow("boot loader query: identity answer") << boot << identity_answer << false;
        QTest::newRow("identity query: identity answer") << who << identity_answer << true;
        QTest::newRow("identity query: application block") << who << application << false;
        QTest::newRow("identity query: boot loader block") << who << boot_loader << false;
    }

    void answers()
    {
        QFETCH(quint8, query);
        QFETCH(QByteArray, data);
        QFETCH(bool, answers);
        QCOMPARE(InfoAnswer::answers(query, data, identity), answers);
    }

    void match_data()
    {
        QTest::addColumn<QList<Event>>("events");
        using V = InfoAnswerMatch::Verdict;
        QTest::newRow("one ask, one answer") << QList<Event>{{"ask:app"}, {"app", V::taken}};
        QTest::newRow("an answer nobody asked for") << QList<Event>{{"boot", V::foreign}};
        // A foreign answer leaves the question open, so the version block after it is still taken.
        QTest::newRow("identity answer while the version is asked")
            << QList<Event>{{"ask:app"}, {"identity", V::foreign}, {"app", V::taken}};
        // Two asks less one answer taken leave one due. The second "app" cannot answer the boot
        // loader query, so it uses up that one.
        QTest::newRow("asked twice: the second answer is late")
            << QList<Event>{{"ask:app"}, {"ask:app"}, {"app", V::taken}, {"ask:boot"}, {"app", V::late},
                            {"boot", V::taken}};
        // The module ran its application: its late answer is no boot
        // loader's block, so the boot loader's answer is taken at once (and
        // the late one, coming after it, fits no question).
        QTest::newRow("late answers look like the one taken")
            << QList<Event>{{"ask:app"}, {"ask:app"}, {"app", V::taken}, {"ask:boot"}, {"boot", V::taken},
                            {"app", V::foreign}};
        // Both are boot loader blocks: only the order tells them apart.
        QTest::newRow("boot loader runs: the late one of the same shape")
            << QList<Event>{{"ask:app"}, {"ask:app"}, {"boot", V::taken}, {"ask:boot"}, {"boot", V::late},
                            {"boot", V::taken}};
        // Three asks less one taken leave two due, so after the new ask two blocks of the same
        // shape pass as late and the third is taken.
        QTest::newRow("late answers of the same question asked anew")
            << QList<Event>{{"ask:boot"}, {"ask:boot"}, {"ask:boot"}, {"boot", V::taken}, {"ask:boot"},
                            {"boot", V::late}, {"boot", V::late}, {"boot", V::taken}};
        // Giving up leaves both asks due: two "app" answers are late, and a third exceeds the
        // count and is foreign.
        QTest::newRow("given up: all its answers are late")
            << QList<Event>{{"ask:app"}, {"ask:app"}, {"give up"}, {"ask:boot"}, {"app", V::late},
                            {"app", V::late}, {"boot", V::taken}, {"app", V::foreign}};
        QTest::newRow("an answer after its question was taken: late")
            << QList<Event>{{"ask:app"}, {"ask:app"}, {"app", V::taken}, {"app", V::late}, {"app", V::foreign}};
        // One boot loader answer is still due, but an application block cannot be it, so it is
        // taken for the new question without waiting.
        QTest::newRow("a late answer that does not fit the question before")
            << QList<Event>{{"ask:boot"}, {"ask:boot"}, {"boot", V::taken}, {"ask:app"}, {"app", V::taken}};
    }

    void match()
    {
        QFETCH(QList<Event>, events);
        InfoAnswerMatch match;
        match.set_identity(identity);
        for (const Event &event : events) {
            if (event.what == "ask:app")
                match.asked(protocol::query_application_info);
            else if (event.what == "ask:boot")
                match.asked(protocol::query_boot_info);
            else if (event.what == "give up")
                match.give_up();
            else {
                // Every word not handled above arrives here, and one that is neither "app" nor
                // "boot" sends the identity answer. A new kind of event therefore needs its own
                // branch before this one.
                const QByteArray data = event.what == "app"    ? application
                                        : event.what == "boot" ? boot_loader
                                                               : identity_answer;
                // A mismatch leaves the function, so the rest of the conversation is not replayed
                // against a state already off course.
                QCOMPARE(match.take(data), event.verdict);
            }
        }
    }

    // However often a question goes out, the late answers it leaves are
    // counted within their bound.
    void late_answers_are_bounded()
    {
        InfoAnswerMatch match;
        for (int i = 0; i < 10 * InfoAnswerMatch::max_late_answers; ++i)
            match.asked(protocol::query_boot_info);
        match.give_up();
        // Equality also shows that the count stops at the bound: ten times as many asks, none
        // answered, neither exceed it nor start it over.
        QCOMPARE(match.late_answers_due(), int(InfoAnswerMatch::max_late_answers));
    }
};

// No window is needed, so a QCoreApplication is enough. The .moc include below belongs to the
// Q_OBJECT class being declared in a .cpp file.
QTEST_GUILESS_MAIN(TestInfoAnswer)
#include "tst_infoanswer.moc"
