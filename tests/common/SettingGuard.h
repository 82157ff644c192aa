#pragma once

// Puts back a process-wide setting when the scope ends, however the test
// ends: a failed QVERIFY returns from the test function early, and the next
// test function of the same program must find the setting as it was.
//
//   const SettingGuard delay(&VxLiftInfo::start_delay_ms, &VxLiftInfo::set_start_delay_ms, 10);
//   const SettingGuard answers = SettingGuard::restoring(&VxLiftInfo::set_engine_answer_timeout_ms, 200, 0);
//   const SettingGuard state = SettingGuard::environment("XDG_STATE_HOME", dir.path().toLocal8Bit());
//   const SettingGuard english = SettingGuard::translator(translator);

#include <QByteArray>
#include <QCoreApplication>
#include <QTranslator>

#include <functional>
#include <utility>

class SettingGuard
{
public:
    // Reads the setting through `get`, sets `value` through `set`; the value
    // read goes back through `set` at the end of the scope.
    template<typename Value, typename Given>
    SettingGuard(Value (*get)(), void (*set)(Value), Given value)
        : m_restore([set, earlier = get()] { set(earlier); })
    {
        set(Value(value));
    }

    // For a setting that cannot be read: sets `value`, and `earlier` (its
    // default, which every test leaves it at) at the end of the scope.
    template<typename Value, typename Given>
    static SettingGuard restoring(void (*set)(Value), Given value, Given earlier)
    {
        set(Value(value));
        return SettingGuard([set, earlier] { set(Value(earlier)); });
    }

    // An environment variable for the scope; unset again if it was not set.
    static SettingGuard environment(const char *name, const QByteArray &value)
    {
        const bool was_set = qEnvironmentVariableIsSet(name);
        const QByteArray earlier = qgetenv(name);
        qputenv(name, value);
        return SettingGuard([name, was_set, earlier] {
            if (was_set)
                qputenv(name, earlier);
            else
                qunsetenv(name);
        });
    }

    // A translator installed for the scope.
    static SettingGuard translator(QTranslator &translator)
    {
        QCoreApplication::installTranslator(&translator);
        return SettingGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    }

    // Any other restoring step, run at the end of the scope.
    static SettingGuard at_end(std::function<void()> restore) { return SettingGuard(std::move(restore)); }

    SettingGuard(SettingGuard &&other) noexcept : m_restore(std::exchange(other.m_restore, nullptr)) {}
    SettingGuard(const SettingGuard &) = delete;
    SettingGuard &operator=(const SettingGuard &) = delete;
    SettingGuard &operator=(SettingGuard &&) = delete;

    ~SettingGuard()
    {
        if (m_restore)
            m_restore();
    }

private:
    explicit SettingGuard(std::function<void()> restore) : m_restore(std::move(restore)) {}

    std::function<void()> m_restore;
};
