/*
 * Gives each page table row a command enabled only while the record holds every section flag in
 * that row. The handlers keep a pointer to the view, which must outlive them.
 */
#include "pages/ui/PageCommands.h"

#include "control/CommandTable.h"
#include "pages/PageTable.h"
#include "pages/ui/CVelkView.h"

void DefinePageCommands(CommandTable &table, CVelkView &view)
{
    for (const PageRow &row : PageTable()) {
        CVelkView *v = &view;
        table.define(
            row.command,
            [v, page = row.page] {
                v->SwitchToPage(page);
                v->InvalidateView();
            },
            [v, sections = row.sections] { return (v->state().record.sectionFlags & sections) == sections; });
    }
}
