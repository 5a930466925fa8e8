#pragma once
// The launcher's language unit: the global translator, the TShowDialogStr
// table and the skip lists of the translator's walks. Its start and end are
// explicit calls, made by the launcher's main first and last (and by
// tests):
//   InitializeQNLangUtils   makes the global translator with no file name
//                           (read-only, an empty file in memory);
//   FinalizeQNLangUtils     frees the TShowDialogStr table, writes the file
//                           (TQNTranslator::UpdateFile) and frees the
//                           translator; forms freed later find none.
// Main thread only.

#include <string>
#include <vector>

namespace qnutils {

class TQNTranslator;
class TShowDialogStr;

void InitializeQNLangUtils();
void FinalizeQNLangUtils();

// Null before InitializeQNLangUtils and after FinalizeQNLangUtils.
TQNTranslator* GlobalTranslator();

// The table, made (and translated) at the first call.
TShowDialogStr& ShowDialogStr();

// Property names the walks never read or write: "Name", "HelpKeyword",
// "HelpFile", "Category", "Text", "InitialDir", "FileName", "ImeName".
const std::vector<std::string>& PropertySkipList();
// Classes (exact class names, not descendants) the walks leave out:
// "TTBXSeparatorItem", "TTBXSwitcher", "TWebBrowser", "TEmbeddedWB".
const std::vector<std::string>& ClassSkipList();

}  // namespace qnutils
