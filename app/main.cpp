// heraldn: turns the board's news.txt into its ANSI, ASCII and text bulletins.
#include "app/program_run.h"
#include "maintenance/country_settings.h"
#include "support/console.h"

int main() {
  heraldn::StartConsole();
  heraldn::LoadCountrySettings();
  return heraldn::RunProgram();
}
