/*
 * Turns a folder of readable preset sources into a zip archive of program records, a profile
 * picture and an SQLite catalogue. buildArchive drives the rest: it parses the author and each
 * preset, builds and hashes each record, sorts the rows by date, writes the database to a
 * temporary file and zips everything. The hash ties the parts together, as it names the store file
 * and also stands in the catalogue row. Errors travel as returned text, where an empty string
 * means success, and the first error ends the build.
 */
#include "FactoryArchive.h"

#include "core/Document.h"
#include "core/HostParameterList.h"
#include "presets/Database.h"
#include "presets/Hashes.h"
#include "presets/Preset.h"

#include <juce_graphics/juce_graphics.h>

#include <sqlite3.h>

#include <map>

namespace vn::factory
{
namespace
{
// Cuts at the first colon only, so a web address keeps its own colon. Without a colon the result
// is empty.
juce::String headerValue (const juce::String& line, const char* key)
{
    return line.fromFirstOccurrenceOf (":", false, false).trim();
}

// Checks the layout, not the calendar: ten characters, dashes at positions 4 and 7, digits
// elsewhere. The fixed width with the year first is what lets buildArchive sort dates as plain
// text.
bool isValidDate (const juce::String& text)
{
    if (text.length() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (int i : { 0, 1, 2, 3, 5, 6, 8, 9 })
        if (! juce::CharacterFunctions::isDigit (text[i]))
            return false;
    return true;
}

// The top step is pinned to 1.0 and the others are step / steps, so 4 steps give 0, 0.25, 0.5 and
// 1.0, with a wider gap before the last.
float stepValue (int step, int steps)
{
    return step >= steps - 1 ? 1.0f : (float) step / (float) steps;
}

// "x y type; x y type; ..." with x 0-8191, y 0-1, type 0-3.
bool parsePoints (const juce::String& text, std::vector<WavePoint>& points)
{
    for (const auto& item : juce::StringArray::fromTokens (text, ";", ""))
    {
        const auto fields = juce::StringArray::fromTokens (item.trim(), " ", "");
        // A trailing or doubled semicolon leaves an empty item, which is no error.
        if (item.trim().isEmpty())
            continue;
        // The limit of 40 matches the number of points that buildRecord writes for each wave.
        // Fields are split at every space, so two spaces in a row make an extra empty field and
        // the item is refused.
        if (fields.size() != 3 || points.size() >= 40)
            return false;
        WavePoint p { fields[0].getIntValue(), fields[1].getFloatValue(), fields[2].getIntValue() };
        // The digits-only test keeps a minus sign out of x, which is why x is compared with its
        // upper end only.
        if (! fields[0].containsOnly ("0123456789") || p.x > 8191 || p.y < 0.0f || p.y > 1.0f || p.type < 0 || p.type > 3)
            return false;
        points.push_back (p);
    }
    return ! points.empty();
}

// An index of 0 counts as unknown unless the key is "untagged" itself. parsePreset then refuses
// that key too, so a preset must name a real tag.
bool isKnownTag (const juce::String& key)
{
    return tagIndexFromKey (key) != 0 || key == "untagged";
}
} // namespace

// The caller must set out.fileName first, because the messages begin with it. Lines may come in
// any order, since the required fields are checked after the loop; a repeated name, tag or date
// replaces the earlier one. Parameter names and their values are only collected here and are
// checked in buildRecord. After an error, out may be partly filled.
juce::String parsePreset (const juce::String& text, PresetSource& out)
{
    // All four slots must exist before the loop, because StringArray::set appends when the index
    // lies past the end. With them in place, a source that gives only "macro 3" still fills index
    // 2.
    out.macroNames.clear();
    for (int i = 0; i < 4; ++i)
        out.macroNames.add ({});

    int lineNumber = 0;
    for (auto line : juce::StringArray::fromLines (text))
    {
        // Counted before blank lines are skipped, so that messages give the line as an editor
        // shows it.
        ++lineNumber;
        // The cut is at the first '#' wherever it stands, so names and values cannot contain one.
        line = line.upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        const auto where = out.fileName + ":" + juce::String (lineNumber) + ": ";
        // Tested before the colon, so any line with '=' is a parameter setting, even if it also
        // has a colon. A header value therefore cannot contain '='.
        if (line.contains ("="))
        {
            const auto name = line.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
            if (name.isEmpty() || value.isEmpty())
                return where + "a setting needs a name and a value";
            out.settings.emplace_back (name, value);
            continue;
        }

        const auto key = line.upToFirstOccurrenceOf (":", false, false).trim().toLowerCase();
        const auto value = headerValue (line, nullptr);
        if (! line.contains (":"))
            return where + "neither \"key: value\" nor \"Parameter = value\"";
        if (key == "name")
            out.name = value;
        else if (key == "tag")
            out.tag = value;
        else if (key == "date")
            out.createdOn = value;
        else if (key == "default")
            out.isDefault = value == "yes";
        else if (key.startsWith ("wave ") && key.getTrailingIntValue() >= 1 && key.getTrailingIntValue() <= 10)
        {
            std::vector<WavePoint> points;
            // A second list for the same wave is an error and is not merged with the first.
            if (! parsePoints (value, points) || out.waves.count (key.getTrailingIntValue()) != 0)
                return where + "bad or repeated points (x 0-8191, y 0-1, type 0-3; at most 40)";
            out.waves[key.getTrailingIntValue()] = points;
        }
        else if (key.startsWith ("macro ") && key.getTrailingIntValue() >= 1 && key.getTrailingIntValue() <= 4)
            out.macroNames.set (key.getTrailingIntValue() - 1, value);
        else
            return where + "unknown key \"" + key + "\"";
    }

    // The limit counts UTF-8 bytes, not characters: 30 letters of two bytes each make 60 and are
    // refused. A default preset needs a name here as well, although buildArchive then replaces it
    // with the document's own.
    if (out.name.isEmpty() || out.name.getNumBytesAsUTF8() >= Document::nameSize)
        return out.fileName + ": the name must have 1 to 49 bytes";
    if (! isKnownTag (out.tag) || out.tag == "untagged")
        return out.fileName + ": unknown tag \"" + out.tag + "\"";
    if (! isValidDate (out.createdOn))
        return out.fileName + ": the date must read YYYY-MM-DD";
    return {};
}

// Unlike in parsePreset, '#' starts a comment only at the beginning of a line, so a value may
// contain one. Only the name is required, because the preset rows and the user row carry it; the
// other fields may stay empty.
juce::String parseAuthor (const juce::String& text, AuthorSource& out)
{
    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.trim();
        if (line.isEmpty() || line.startsWith ("#"))
            continue;
        const auto key = line.upToFirstOccurrenceOf (":", false, false).trim().toLowerCase();
        const auto value = headerValue (line, nullptr);
        if (key == "name") out.name = value;
        else if (key == "teaser") out.teaser = value;
        else if (key == "website") out.website = value;
        else if (key == "soundcloud") out.soundcloud = value;
        else if (key == "facebook") out.facebook = value;
        else if (key == "twitter") out.twitter = value;
        else return "author: unknown key \"" + key + "\"";
    }
    return out.name.isEmpty() ? juce::String ("author: no name") : juce::String();
}

// Starts from the default document or, if that block is empty, from a newly constructed Document.
// Settings are applied before waves, so a redrawn wave wins over single settings of its points.
// The record is filled in the last step, so an error leaves it untouched.
juce::String buildRecord (const PresetSource& source, const juce::MemoryBlock& defaultDocument, juce::MemoryBlock& record)
{
    Document document;
    if (defaultDocument.getSize() > 0 && ! document.loadDocument (defaultDocument.getData(), defaultDocument.getSize()))
        return "the default document cannot be read";

    for (const auto& [name, valueText] : source.settings)
    {
        const int index = HostParameterList::indexOf (name.toStdString());
        // A misspelt name stops the build here instead of being dropped, and the entry looked up
        // next is used without a null check.
        if (index < 0)
            return source.fileName + ": no host parameter \"" + name + "\"";
        const auto* entry = HostParameterList::find (index);

        float value = 0.0f;
        if (entry->steps > 0)
        {
            // A stepped parameter takes its step number; stored as step / K, the top step as 1.0.
            if (! valueText.containsOnly ("0123456789"))
                return source.fileName + ": \"" + name + "\" takes a step number";
            const int step = valueText.getIntValue();
            // The digits-only test has ruled out a minus sign, so just the upper end is checked: a
            // parameter with 4 steps takes 0 to 3.
            if (step >= entry->steps)
                return source.fileName + ": \"" + name + "\" has no step " + valueText;
            value = stepValue (step, entry->steps);
        }
        else
        {
            // Signs and exponents are refused, so "1e-3" fails while ".5" passes. A number without
            // a dot passes as well, because both searches then return -1.
            if (! valueText.containsOnly ("0123456789.") || valueText.indexOfChar ('.') != valueText.lastIndexOfChar ('.'))
                return source.fileName + ": \"" + name + "\" needs a number";
            value = valueText.getFloatValue();
            if (value < 0.0f || value > 1.0f)
                return source.fileName + ": \"" + name + "\" must lie within 0..1";
        }
        // Every Document call here uses program 0, the one copied into the record at the end.
        document.setParameter (0, index, value);
    }

    for (const auto& [wave, points] : source.waves)
    {
        // Every point of a redrawn wave is set; those past the given ones are switched off.
        for (int m = 1; m <= 40; ++m)
        {
            const auto prefix = "Wave" + juce::String (wave) + "." + juce::String (m) + " ";
            // Points are numbered from 1 in the parameter names but from 0 in the vector. With 3
            // points given, m = 4 to 40 write an off point, so old points of the default document
            // cannot show through.
            const bool given = m <= (int) points.size();
            // The conditional makes a temporary WavePoint, which the const reference keeps alive
            // until the end of the loop body.
            const auto& p = given ? points[(size_t) m - 1] : WavePoint {};
            // x and type are stepped parameters and need scaling: x 2048 becomes 0.25, x 8191
            // becomes 1.0 and type 2 becomes 0.5. y is continuous and goes in as it is.
            document.setParameter (0, HostParameterList::indexOf ((prefix + "X").toStdString()), stepValue (p.x, 8192));
            document.setParameter (0, HostParameterList::indexOf ((prefix + "Y").toStdString()), p.y);
            document.setParameter (0, HostParameterList::indexOf ((prefix + "Type").toStdString()), stepValue (p.type, 4));
        }
    }

    // Stored nameless, as the editor saves a preset: the catalogue holds the name, and the same
    // sound saved again finds its hash already known.
    document.setProgramName (0, {});
    // Unnamed macros are skipped, so they keep the name from the default document.
    for (int m = 0; m < 4; ++m)
        if (source.macroNames[m].isNotEmpty())
            document.setMacroName (0, m, source.macroNames[m]);
    document.copyProgramTo (record, 0);
    return {};
}

// The picture is stored under the hash of these PNG bytes, so a change to any constant here that
// alters the image also changes its store path and the hash in the user row.
juce::MemoryBlock drawProfilePicture()
{
    constexpr int size = 80;
    // The software image type keeps the pixels in plain memory, independent of the platform's
    // native image type.
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    {
        // The inner block destroys the Graphics before the image is encoded, so that all drawing
        // is finished by then.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2a2a), 0.0f, 0.0f,
                                                 juce::Colour (0xff0d0d0d), 0.0f, (float) size, false));
        g.fillRect (0, 0, size, size);

        // Three drawn waves, one per oscillator, in the accent colours.
        const juce::Colour colours[] = { juce::Colour (0xffec7811), juce::Colour (0xffe46c00).withAlpha (0.7f),
                                         juce::Colour (0xff9f632b) };
        for (int w = 0; w < 3; ++w)
        {
            juce::Path wave;
            for (int x = 6; x <= size - 6; ++x)
            {
                // x runs from 6 to 74, which maps to w + 1 full turns: the third wave goes round
                // three times.
                const float phase = (float) (x - 6) / (float) (size - 12) * juce::MathConstants<float>::twoPi * (float) (w + 1);
                // The swing shrinks from 24 to 17 to 10 pixels around the middle line at 40, and
                // the stroke below thins along with it.
                const float y = (float) size * 0.5f + std::sin (phase) * (24.0f - 7.0f * (float) w);
                if (x == 6)
                    wave.startNewSubPath ((float) x, y);
                else
                    wave.lineTo ((float) x, y);
            }
            g.setColour (colours[w]);
            g.strokePath (wave, juce::PathStrokeType (3.0f - (float) w * 0.75f, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
        g.setColour (juce::Colour (0xffd2d2d2));
        g.drawRoundedRectangle (1.5f, 1.5f, (float) size - 3.0f, (float) size - 3.0f, 6.0f, 1.5f);
    }

    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

namespace
{
// One catalogue row to be written. The hash is also what storePathOf turns into the path of the
// matching record.
struct Row
{
    juce::String hash, name, createdOn, tag;
    int version = 12;
};

// The first two digits become two folder levels: "a3f9" gives "a/3/a3f9.dat". buildArchive cuts
// the folder names out of this path at fixed lengths, so the two must change together.
juce::String storePathOf (const juce::String& hash)
{
    return hash.substring (0, 1) + "/" + hash.substring (1, 2) + "/" + hash + ".dat";
}

// Both lambdas share one error text and do nothing once it is set. The steps can therefore follow
// each other without checks, the first failure is the one reported, and the database is closed in
// either case.
juce::String writeDatabase (const juce::File& file, const std::vector<Row>& rows, const AuthorSource& author,
                            const juce::String& pictureHash)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        // SQLite usually hands back a handle even when opening fails, and that handle must be
        // closed too.
        sqlite3_close (db);
        return "cannot create " + file.getFullPathName();
    }

    juce::String error;
    auto exec = [&] (const char* sql) {
        char* message = nullptr;
        if (error.isEmpty() && sqlite3_exec (db, sql, nullptr, nullptr, &message) != SQLITE_OK)
            error = juce::String ("SQL: ") + (message != nullptr ? message : "?");
        // The message stays null when the statement was skipped or succeeded, and sqlite3_free
        // accepts null.
        sqlite3_free (message);
    };
    // Values are bound, not pasted into the SQL, so a quote in a name needs no escaping.
    auto insert = [&] (const char* sql, const juce::StringArray& values) {
        if (error.isNotEmpty())
            return;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2 (db, sql, -1, &s, nullptr) != SQLITE_OK)
        {
            error = juce::String ("SQL: ") + sqlite3_errmsg (db);
            return;
        }
        // SQL parameters count from 1, the array from 0. SQLITE_TRANSIENT makes SQLite take its
        // own copy of each text.
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text (s, i + 1, values[i].toRawUTF8(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step (s) != SQLITE_DONE)
            error = juce::String ("SQL: ") + sqlite3_errmsg (db);
        sqlite3_finalize (s);
    };

    // One transaction holds the tables and all rows. After a failure COMMIT is skipped like the
    // other steps, and closing the database rolls the work back.
    exec ("BEGIN;");
    exec (Database::createPresetsTable);
    exec (Database::createUsersTable);
    exec (Database::createInfoTable);
    exec (Database::createQueueTable);
    // No columns are named, so the order of the values must match the table definition. Rows go in
    // as the caller sorted them.
    for (const auto& r : rows)
        insert ("INSERT INTO presets_4 VALUES(?, '', ?, ?, ?, ?, 'untagged', '0', '0', '1', ?, '0');",
                { r.hash, r.name, author.name, r.createdOn, r.tag, juce::String (r.version) });
    insert ("INSERT INTO users_4 VALUES(?, ?, ?, ?, ?, ?, ?);",
            { author.name, author.teaser, pictureHash, author.website, author.soundcloud, author.facebook, author.twitter });
    exec ("COMMIT;");
    // Must follow COMMIT, because SQLite refuses VACUUM inside a transaction.
    exec ("VACUUM;");
    sqlite3_close (db);
    return error;
}
} // namespace

// Archive and summary are written only at the end, so an error leaves both as the caller passed
// them. The summary is appended to, not replaced.
juce::String buildArchive (const juce::File& sourceFolder, const juce::MemoryBlock& defaultDocument,
                           juce::MemoryBlock& archive, juce::String& summary)
{
    AuthorSource author;
    if (auto error = parseAuthor (sourceFolder.getChildFile ("author.txt").loadFileAsString(), author); error.isNotEmpty())
        return error;

    auto sourceFiles = sourceFolder.getChildFile ("presets").findChildFiles (juce::File::findFiles, false, "*.preset");
    // The order of a folder search depends on the file system. Sorting fixes it, and the stable
    // sort by date below then keeps presets of the same day in file name order.
    sourceFiles.sort();
    if (sourceFiles.isEmpty())
        return "no preset sources in " + sourceFolder.getFullPathName();

    std::map<juce::String, juce::MemoryBlock> storeFiles; // store path -> bytes
    std::vector<Row> rows;
    bool haveDefault = false;

    for (const auto& file : sourceFiles)
    {
        PresetSource source;
        source.fileName = file.getFileName();
        if (auto error = parsePreset (file.loadFileAsString(), source); error.isNotEmpty())
            return error;

        Row row;
        row.name = source.name;
        row.createdOn = source.createdOn;
        row.tag = source.tag;
        juce::MemoryBlock record;

        if (source.isDefault)
        {
            // The preset that every new instance starts from: the default document's program as
            // a fresh instance holds it, byte for byte but nameless, so that its hash is the one
            // the processor selects at start-up.
            if (haveDefault || ! source.settings.empty() || ! source.waves.empty())
                return source.fileName + ": one default preset, without settings";
            Document document;
            if (defaultDocument.getSize() == 0 || ! document.loadDocument (defaultDocument.getData(), defaultDocument.getSize()))
                return "the default preset needs the default document";
            haveDefault = true;
            // The name is read before the next line clears it, and it replaces the one from the
            // source file.
            row.name = document.getProgramName (0);
            document.setProgramName (0, {});
            document.copyProgramTo (record, 0);
        }
        else if (auto error = buildRecord (source, defaultDocument, record); error.isNotEmpty())
            return error;

        // Taken from the finished, nameless record, so two presets that differ in nothing but
        // their catalogue name get the same hash and the second one is refused.
        row.hash = presetHash (record.getData(), (int) record.getSize());
        if (storeFiles.count (storePathOf (row.hash)) != 0)
            return source.fileName + ": the same sound as another preset";
        storeFiles[storePathOf (row.hash)] = record;
        rows.push_back (row);
    }

    // The catalogue lists by table order, which the browser expects to ascend by date.
    std::stable_sort (rows.begin(), rows.end(), [] (const Row& a, const Row& b) { return a.createdOn < b.createdOn; });

    const auto picture = drawProfilePicture();
    const auto imageHash = pictureHash (picture.getData(), picture.getSize());
    storeFiles[storePathOf (imageHash)] = picture;

    // SQLite needs a real file. It is deleted when this object goes out of scope, so its bytes are
    // loaded into memory first.
    juce::TemporaryFile databaseFile (".db");
    if (auto error = writeDatabase (databaseFile.getFile(), rows, author, imageHash); error.isNotEmpty())
        return error;
    juce::MemoryBlock databaseBytes;
    if (! databaseFile.getFile().loadFileAsData (databaseBytes))
        return "cannot read the database back";

    // Folder entries for the two hash digits, each store file, then presets.db last.
    const juce::Time stamp (2024, 0, 1, 0, 0);
    // Each entry gets the same fixed stamp instead of the current time, so the hour of the build
    // does not show in the archive.
    juce::ZipFile::Builder builder;
    juce::StringArray folders;
    for (const auto& [path, bytes] : storeFiles)
    {
        // "a/3/a3f9.dat" gives "a/" and "a/3/", the parent before the child. Each folder is added
        // once, ahead of the first file in it.
        for (const auto& folder : { path.substring (0, 2), path.substring (0, 4) })
        {
            if (! folders.contains (folder))
            {
                folders.add (folder);
                // An empty stream under a name ending in a slash makes a folder entry. The builder
                // takes ownership of the streams it is given.
                builder.addEntry (new juce::MemoryInputStream (nullptr, 0, false), 0, folder, stamp);
            }
        }
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 9, path, stamp);
    }
    builder.addEntry (new juce::MemoryInputStream (databaseBytes, true), 9, "presets.db", stamp);

    juce::MemoryOutputStream out;
    if (! builder.writeToStream (out, nullptr))
        return "cannot write the archive";
    archive = out.getMemoryBlock();

    // The store count includes the picture, so 3 presets give 4 store files.
    summary << (int) rows.size() << " presets, 1 user, " << (int) storeFiles.size() << " store files";
    if (! haveDefault)
        summary << " (no default preset: no default document given)";
    return {};
}
} // namespace vn::factory
