<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>launcher::LauncherWindow</name>
    <message>
        <source>The player could not be started: %1</source>
        <translation>プレーヤーを起動できませんでした: %1</translation>
    </message>
    <message>
        <source>Orvantis — Titles</source>
        <translation>Orvantis — タイトル</translation>
    </message>
    <message>
        <source>&amp;Add Folder…</source>
        <translation>フォルダーを追加(&amp;A)…</translation>
    </message>
    <message>
        <source>Add a folder that holds a title (Ctrl+O)</source>
        <translation>タイトルの入ったフォルダーを追加します (Ctrl+O)</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>一覧から外す(&amp;R)</translation>
    </message>
    <message>
        <source>Take the title off this list; nothing is deleted (Delete)</source>
        <translation>タイトルをこの一覧から外します。ファイルは消しません (Delete)</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>再生(&amp;P)</translation>
    </message>
    <message>
        <source>Play the title (Return, or double-click it)</source>
        <translation>タイトルを再生します (Return またはダブルクリック)</translation>
    </message>
    <message>
        <source>Sample title</source>
        <translation>サンプルタイトル</translation>
    </message>
    <message>
        <source>(disc)</source>
        <translation>（ディスク）</translation>
    </message>
    <message>
        <source>(not found)</source>
        <translation>（見つかりません）</translation>
    </message>
    <message>
        <source>%1: its name holds a line break or another control character</source>
        <translation>%1: 名前に改行などの制御文字が入っています</translation>
    </message>
    <message>
        <source>Nothing to play here:</source>
        <translation>再生できるタイトルがありません:</translation>
    </message>
    <message>
        <source>%1 is off the list; nothing was deleted.</source>
        <translation>%1を一覧から外しました。ファイルは消していません。</translation>
    </message>
    <message>
        <source>This title cannot be played now:</source>
        <translation>このタイトルは今は再生できません:</translation>
    </message>
    <message>
        <source>%1 ended unexpectedly.</source>
        <translation>%1は異常終了しました。</translation>
    </message>
    <message>
        <source>%1 could not be played (the player said why).</source>
        <translation>%1を再生できませんでした（理由はプレーヤーが表示しています）。</translation>
    </message>
    <message>
        <source>Add a Title</source>
        <translation>タイトルを追加</translation>
    </message>
    <message>
        <source>No title here yet. Add a folder with Ctrl+O, or drop one on this window.</source>
        <translation>まだタイトルがありません。Ctrl+O でフォルダーを追加するか、このウィンドウにドロップしてください。</translation>
    </message>
    <message>
        <source>Return plays the title; Ctrl+O adds a folder, as does dropping one here.</source>
        <translation>Return で再生します。Ctrl+O またはここへのドロップでフォルダーを追加します。</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>「%1」</translation>
    </message>
    <message>
        <source>Add &amp;Disc Image…</source>
        <translation>ディスクイメージを追加(&amp;D)…</translation>
    </message>
    <message>
        <source>Add a disc image or an archive that holds a title (Ctrl+Shift+O)</source>
        <translation>タイトルの入ったディスクイメージまたはアーカイブを追加します (Ctrl+Shift+O)</translation>
    </message>
    <message>
        <source>Add a Disc Image or Archive</source>
        <translation>ディスクイメージまたはアーカイブを追加</translation>
    </message>
    <message>
        <source>Disc images and archives (*.iso *.cue *.bin *.zip *.7z *.tar *.tar.gz *.tgz);;All files (*)</source>
        <translation>ディスクイメージとアーカイブ (*.iso *.cue *.bin *.zip *.7z *.tar *.tar.gz *.tgz);;すべてのファイル (*)</translation>
    </message>
</context>
</TS>
