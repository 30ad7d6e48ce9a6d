#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The test plug-in library (Ardovan.TestPlugin, TestPage, TestPanel) as host tests use it.
namespace testsupport {

QString testPluginPath();
// Registers the library's classes in the current home's class registry; false on failure.
bool registerTestPlugin();
// The event log shared by every object of the library ("plugin:init:3", "plugin:8:-2:-1", ...),
// read through any live object of it.
QStringList testPluginLog(QObject* anyObjectOfTheLibrary);
void clearTestPluginLog(QObject* anyObjectOfTheLibrary);

} // namespace testsupport
