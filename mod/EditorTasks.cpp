/*
 * Composes the JSON of a mod's .vscode\tasks.json and decides whether it may be written.
 * WriteEditorTasks looks at the file on disk, EditorTasksText joins the tasks that TaskText makes,
 * and WriteEditorFile creates the folder and writes the result. The same composer also recognises
 * an older file: its text for no native tasks is compared with the text on disk.
 */
#include "mod/EditorTasks.h"

#include <windows.h>

#include <cstdio>

#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"

namespace {

// compile.bat ends with a pause, which would wait for a key in the editor's
// terminal for ever: its input is nul. cmd's /d keeps AutoRun commands out.
std::string TaskText(const std::string& label, const std::vector<std::string>& arguments, bool isDefault) {
    // Each argument becomes a JSON string of its own, so a blank in one does not split it. The
    // redirection from nul is added after the last of them.
    std::string args = "\"/d\", \"/c\", \"compile.bat\"";
    for (const std::string& argument : arguments) args += ", " + JsonString(argument);
    // The regexp is escaped once for C++ and once for JSON; the editor sees ^(.+)\((\d+)\):
    // (error|warning): (.*)$, whose groups 1 to 4 feed file, line, severity and message.
    return "        {\r\n"
           "            \"label\": " +
           JsonString(label) +
           ",\r\n"
           "            \"type\": \"process\",\r\n"
           "            \"command\": \"cmd\",\r\n"
           "            \"args\": [" +
           args +
           ", \"<\", \"nul\"],\r\n"
           "            \"options\": {\r\n"
           "                \"cwd\": \"${workspaceFolder}\"\r\n"
           "            },\r\n" +
           (isDefault ? "            \"group\": {\r\n"
                        "                \"kind\": \"build\",\r\n"
                        "                \"isDefault\": true\r\n"
                        "            },\r\n"
                      : "            \"group\": \"build\",\r\n") +
           "            \"presentation\": {\r\n"
           "                \"reveal\": \"always\",\r\n"
           "                \"clear\": true\r\n"
           "            },\r\n"
           "            \"problemMatcher\": {\r\n"
           "                \"owner\": \"qvm\",\r\n"
           "                \"fileLocation\": \"absolute\",\r\n"
           "                \"pattern\": {\r\n"
           "                    \"regexp\": \"^(.+)\\\\((\\\\d+)\\\\): (error|warning): (.*)$\",\r\n"
           "                    \"file\": 1,\r\n"
           "                    \"line\": 2,\r\n"
           "                    \"severity\": 3,\r\n"
           "                    \"message\": 4\r\n"
           "                }\r\n"
           "            }\r\n"
           "        }";
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 32) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else
            out += c;
    }
    return out + "\"";
}

std::string EditorTasksText(const std::vector<EditorNativeTask>& native) {
    std::string tasks = TaskText("Compile QVM", {}, true);
    // The comma goes before each further task, so the array never ends in one.
    for (const EditorNativeTask& task : native)
        tasks += ",\r\n" + TaskText(task.label, task.arguments, false);
    return "{\r\n"
           "    \"version\": \"2.0.0\",\r\n"
           "    \"tasks\": [\r\n" +
           tasks +
           "\r\n"
           "    ]\r\n"
           "}\r\n";
}

bool WriteEditorFile(const std::string& directory, const std::string& name, const std::string& what,
                     const std::string& text) {
    const std::string folder = directory + "\\.vscode";
    const std::string path = folder + "\\" + name;
    const std::string missing =
        " The mod is complete; only its " + what + " (.vscode\\" + name + ") is missing.";
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        // Taken before the attribute query, which may replace the last error. Creation also fails
        // when the folder is already there; that is no error here, but a plain file of that name
        // is.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            fw::ShowMessage(fw::CouldNot("create", folder, error) + missing);
            return false;
        }
    }
    try {
        fw::WriteWholeFile(path, text);
    } catch (const fw::FileException& e) {
        fw::ShowMessage(e.ReportText() + missing);
        return false;
    }
    return true;
}

bool WriteEditorTasks(const std::string& directory, const std::vector<EditorNativeTask>& native) {
    const std::string name = directory + "\\.vscode\\tasks.json";
    if (fw::FileFind::Exists(name)) {
        // The task file Tarnwick wrote before it knew native builds gains
        // them; any other is the author's.
        std::string text;
        try {
            text = fw::ReadWholeFile(name);
        } catch (const fw::FileException&) {
            // A file that cannot be read cannot be recognised either, so it is kept and counts as
            // success.
            return true;
        }
        // The comparison is byte for byte: a change to the text made for no native tasks means
        // that files written before it are no longer recognised and stay without the native tasks.
        if (native.empty() || text != EditorTasksText({})) return true;
    }
    return WriteEditorFile(directory, "tasks.json", "editor build task", EditorTasksText(native));
}
