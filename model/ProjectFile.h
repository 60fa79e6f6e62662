#pragma once
// The project file: an XML document with the root "devices", one "item" per module set holding
// "jek_modules" with one "item" per module, each module with its model, persistent variables and
// labels. TModuleSets::SaveXml and LoadXml and the set and module readers and writers live in
// ProjectFile.cpp; these two functions move the document to and from a file.
#include <string>

class TModuleSets;

// Saves the project into the file: written beside it under a temporary name and renamed over it, so
// a failure never leaves a cut-off project. Throws std::runtime_error; the project then keeps its
// modified flag.
void SaveProjectFile(TModuleSets& project, const std::string& path);

// Reads and parses the file and loads it into the project. Throws std::runtime_error (the file
// cannot be read, the XML is malformed, or the project does not read); the project is then as it was.
void LoadProjectFile(TModuleSets& project, const std::string& path);

// The element name of a variable or label: lower case, blanks as "_".
std::string ProjectTag(const std::string& name);
