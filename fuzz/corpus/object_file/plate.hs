<?xml version="1.0"?>
<InteractiveObject>
  <Shapes><Shape><Point pos="-1 -1"/><Point pos="-1 1"/><Point pos="1 1"/><Point pos="1 -1"/></Shape><Shape><Point pos="3"/></Shape></Shapes>
  <Sprites><Sprite filename="/Sprites/missing.xml" pos="0 0" angle="30" gridSize="2 2" isBackground="yes" visible="true"/></Sprites>
  <DefaultProperties><Property name="FluidsCollide" value="0"/><Property name="PlatinumType" value="platinum"/></DefaultProperties>
</InteractiveObject>
