#include "mod/EditorTasks.h"

#include <windows.h>

#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"

namespace {

// compile.bat ends with a pause, which would wait for a key in the editor's
// terminal for ever: its input is nul. cmd's /d keeps AutoRun commands out.
const char kTasks[] =
    "{\r\n"
    "    \"version\": \"2.0.0\",\r\n"
    "    \"tasks\": [\r\n"
    "        {\r\n"
    "            \"label\": \"Compile QVM\",\r\n"
    "            \"type\": \"process\",\r\n"
    "            \"command\": \"cmd\",\r\n"
    "            \"args\": [\"/d\", \"/c\", \"compile.bat\", \"<\", \"nul\"],\r\n"
    "            \"options\": {\r\n"
    "                \"cwd\": \"${workspaceFolder}\"\r\n"
    "            },\r\n"
    "            \"group\": {\r\n"
    "                \"kind\": \"build\",\r\n"
    "                \"isDefault\": true\r\n"
    "            },\r\n"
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
    "        }\r\n"
    "    ]\r\n"
    "}\r\n";

const char kNotWritten[] =
    " The mod is complete; only its editor build task (.vscode\\tasks.json) is missing.";

}  // namespace

bool WriteEditorTasks(const std::string& directory) {
    const std::string folder = directory + "\\.vscode";
    const std::string name = folder + "\\tasks.json";
    if (fw::FileFind::Exists(name)) return true;
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            fw::ShowMessage(fw::CouldNot("create", folder, error) + kNotWritten);
            return false;
        }
    }
    try {
        fw::WriteWholeFile(name, kTasks);
    } catch (const fw::FileException& e) {
        fw::ShowMessage(e.ReportText() + kNotWritten);
        return false;
    }
    return true;
}
