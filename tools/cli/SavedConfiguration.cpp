#include "SavedConfiguration.h"

#include "AdapterAccess.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ConfigParameters.h"
#include "ExitStatus.h"
#include "SignalStop.h"
#include "link/ModuleConnection.h"
#include "link/ParallelPorts.h"

#include "firmware/RegularFile.h"
#include "iomodule/ModelList.h"
#include "iomodule/ParameterCommand.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

namespace saved_configuration {

namespace {

// A saved configuration is a few hundred bytes; a larger file is no such thing.
constexpr qint64 max_saved_bytes = 1024 * 1024;

QByteArray document_text(const QJsonValue &document)
{
    const QJsonDocument json = document.isArray() ? QJsonDocument(document.toArray())
                                                  : QJsonDocument(document.toObject());
    return cli_output::json_text(json.toJson(QJsonDocument::Indented));
}

int write_document(const QJsonValue &document, const QString &to, int port_count)
{
    if (to.isEmpty()) {
        cli_output::print_json(document);
        return exit_status::success;
    }
    QString error;
    if (!RegularFile::write(to, document_text(document), error)) {
        cli_output::print_error(QStringLiteral("%1 cannot be written: %2; nothing was saved").arg(to, error));
        return exit_status::output_failed;
    }
    cli_output::print(QStringLiteral("saved %1 configuration(s) to %2").arg(port_count).arg(to));
    if (cli_output::json_output())
        cli_output::print_json(document);
    return exit_status::success;
}

// The objects of a saved file; empty with the message printed when it cannot
// be read or holds none.
QList<QJsonObject> read_objects(const QString &path)
{
    QByteArray text;
    const RegularFile::Status read = RegularFile::read_bounded(command_line::local_path(path), max_saved_bytes, text);
    if (read != RegularFile::Opened) {
        cli_output::print_error(QStringLiteral("%1: %2").arg(path, RegularFile::status_text(read)));
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    QList<QJsonObject> objects;
    // array() is empty for an object document, so the loop below adds nothing to a single
    // configuration. An array element that is no object becomes an empty one and still counts,
    // which keeps the others at their port's position.
    if (document.isObject())
        objects << document.object();
    for (const QJsonValue &value : document.array())
        objects << value.toObject();
    // Both tests are needed: "[]" parses without an error yet holds nothing to load.
    if (error.error != QJsonParseError::NoError || objects.isEmpty()) {
        cli_output::print_error(QStringLiteral("%1 holds no saved configuration (%2)").arg(path, error.errorString()));
        return {};
    }
    return objects;
}

// One saved object's values, checked as the parameter page checks them.
int check_saved(const QString &path, const QJsonObject &saved, const ModelList &models, QStringList &values)
{
    // The model is checked first, so values meant for another kind of module are not even looked
    // at.
    const QString model = saved.value("model").toString();
    if (models.kind(model) != ModelList::Adapter) {
        cli_output::print_error(QStringLiteral("%1: %2 is not an adapter; nothing was sent")
                                    .arg(path, cli_output::module_text(model)));
        return exit_status::model_mismatch;
    }
    QString problem;
    values = config_parameters::values_of(saved, problem);
    // Only values that could be taken from the object are worth checking, and the first problem
    // found is the one reported.
    if (problem.isEmpty())
        problem = ParameterCommand::problem(values);
    if (!problem.isEmpty()) {
        cli_output::print_error(QStringLiteral("%1: %2; nothing was sent").arg(path, problem));
        return exit_status::usage;
    }
    return exit_status::success;
}

}  // namespace

int read_module(const QString &port, int answer_timeout_ms, QJsonObject &configuration)
{
    ModuleConnection module(port, answer_timeout_ms);
    SignalStop::stop_with_signals(module);
    QString model;
    int status = adapter_access::open(module, ModelList::Adapter, model);
    StatusRecord record;
    if (status == exit_status::success)
        status = adapter_access::read_record(module, record);
    module.close();
    if (status == exit_status::success)
        configuration = config_parameters::configuration_object(port, module.identity(), model,
                                                                record.parameter_texts());
    return status;
}

int save(const ConnectionOptions &options, const QString &to)
{
    const QStringList &ports = options.ports;
    // One slot per port, made before the threads start: each job writes only its own, and the
    // calling thread reads them after run() has returned.
    std::vector<QJsonObject> objects(size_t(ports.size()));
    std::vector<int> statuses(size_t(ports.size()), exit_status::success);
    ParallelPorts::run(ports.size(), [&](int index) {
        if (ports.size() > 1)
            cli_output::set_thread_prefix(ports.at(index) + ": ");
        statuses[size_t(index)] = read_module(ports.at(index), options.answer_timeout_ms, objects[size_t(index)]);
    });
    // The first failure in port order gives the status, whichever port failed first in time.
    for (int status : statuses)
        if (status != exit_status::success) {
            cli_output::print_error("nothing was saved");
            return status;
        }
    QJsonArray array;
    for (const QJsonObject &object : objects)
        array.append(object);
    // One port is saved as a bare object, several as an array in port order; read_objects() takes
    // both forms.
    const QJsonValue document = ports.size() == 1 ? QJsonValue(array.first()) : QJsonValue(array);
    return write_document(document, to, ports.size());
}

QString identity_key(const QString &identity)
{
    QString key;
    for (const QChar c : identity)
        if (c.isLetterOrNumber())
            key += c.toUpper();
    return key;
}

int Loaded::object_for(int index, const QString &identity) const
{
    if (!by_identity())
        return values.size() == 1 ? 0 : index;
    return identities.indexOf(identity_key(identity));
}

int load(const QString &path, int port_count, Loaded &loaded)
{
    const QList<QJsonObject> objects = read_objects(path);
    if (objects.isEmpty())
        return exit_status::usage;
    if (objects.size() != 1 && objects.size() != port_count) {
        cli_output::print_error(QStringLiteral("%1 holds %2 configurations for %3 ports; give one --port for each")
                                    .arg(path).arg(objects.size()).arg(port_count));
        return exit_status::usage;
    }
    const ModelList models = ModelList::load(ModelList::default_path());
    QStringList identities;
    for (const QJsonObject &object : objects) {
        QStringList values;
        const int status = check_saved(path, object, models, values);
        if (status != exit_status::success)
            return status;
        loaded.values << values;
        identities << identity_key(object.value("identity").toString());
    }
    // One object goes to every port, whichever adapter it came from (a
    // replacement has an identity of its own).
    if (objects.size() == 1)
        return exit_status::success;
    const int named = objects.size() - identities.count(QString());
    if (named != 0 && named != objects.size()) {
        cli_output::print_error(QStringLiteral("%1 names the identity of %2 of its %3 configurations; name all or "
                                               "none; nothing was sent")
                                    .arg(path).arg(named).arg(objects.size()));
        return exit_status::usage;
    }
    if (named == 0)
        return exit_status::success;
    if (QStringList(identities).removeDuplicates() != 0) {
        cli_output::print_error(QStringLiteral("%1 names one identity twice; nothing was sent").arg(path));
        return exit_status::usage;
    }
    loaded.identities = identities;
    return exit_status::success;
}

}  // namespace saved_configuration
