// The file a bulletin is written to: its name resolved, the names that refuse it, and
// the temporary file beside it that the bulletin is written to first.
#pragma once

#include "bulletin/bulletin_formats.h"
#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "support/access/file_names.h"
#include "support/report/run_error.h"
#include "support/text/text.h"

namespace heraldn {

// The bulletin's name resolved once. A name that reaches news.txt, News.old,
// heraldn.cfg, heraldn.dat or news.dat, or (for a file made from the ANSI bulletin)
// another bulletin of the run, stops with error 64; like any name that cannot be a
// bulletin, it is blamed on the configuration.
ResolvedName BulletinTarget(const SettingsRecord& settings, const OutputSettingsRecord& outputs,
                            const BulletinFormat& bulletin, const Text& nameText);

// A name that cannot be a bulletin is the configuration's fault: the error names the
// key and its line in heraldn.cfg.
void BlameConfiguration(RunError& error, const SettingsRecord& settings,
                        const BulletinFormat& bulletin, const Text& name);

// The name of the temporary file beside target.
Text TemporaryName(const ResolvedName& target);

}  // namespace heraldn
